/**
 * Formulas in a real engine against the real host: KaTeX drawings in place
 * of the TeX, the source where the caret is, the block editor with its live
 * preview, the math ribbon with its templates and snippet fields, and the
 * palette's search and favourites, kept across a restart.
 */
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { startTestServer, type TestServer } from "./server.js";
import { openFileInApp, savedAs } from "./notes.js";

describe("formulas", { timeout: 240_000 }, () => {
  let dir: string;
  let configDir: string;
  let browser: Browser;
  let server: TestServer | undefined;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-math-"));
    configDir = await mkdtemp(path.join(tmpdir(), "quillory-math-config-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dir, { recursive: true, force: true });
    await rm(configDir, { recursive: true, force: true });
  });

  /** Opens `name` holding `text` in the main window of a host; `restart` keeps the session. */
  async function openNote(
    name: string,
    text: string,
    restart = true,
  ): Promise<{ page: Page; file: string }> {
    const file = path.join(dir, name);
    await writeFile(file, text);
    if (restart || !server) {
      await server?.stop();
      server = await startTestServer([], { configDir });
    }
    const page = await openFileInApp(browser, server, file);
    return { page, file };
  }

  const ribbon = (page: Page) => page.locator(".qy-math-ribbon");

  it("draws formulas, shows the source at the caret and opens a block on its second line", async () => {
    const { page, file } = await openNote(
      "shown.md",
      "a $x^2$ b\n\n$$\n\\frac{1}{2}\n$$\n\nend",
    );
    await page.keyboard.press("Control+End");
    await page.locator(".cm-line .cm-math .katex").first().waitFor();
    const block = page.locator(".cm-math.cm-math-display.cm-math-rendered");
    await block.locator(".katex-display").waitFor();
    assert.equal(await block.getAttribute("title"), "Click to edit formula");
    assert.equal(await ribbon(page).count(), 0);

    await page.keyboard.press("Control+Home");
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    const first = page.locator(".cm-line").first();
    assert.equal(await first.textContent(), "a $x^2$ b");
    assert.equal(await first.locator(".cm-md-mark").count(), 2);

    await block.click();
    await page.locator(".cm-math-editor-input").waitFor();
    await page.locator(".cm-math-editor-preview .katex").waitFor();
    assert.equal(await page.locator(".cm-math-editor-marker").count(), 2);
    await ribbon(page).waitFor();
    await page.keyboard.type("z");
    await savedAs(page, file, "a $x^2$ b\n\n$$\nz\\frac{1}{2}\n$$\n\nend");
    await page.close();
  });

  it("shows bad TeX as an error in the live preview while typing goes on", async () => {
    const { page, file } = await openNote("typing.md", "");
    await page.keyboard.press("Control+Shift+M");
    await page.locator(".cm-math-editor-preview-empty").waitFor();
    // Braces pair as they are typed: this leaves "\frac{a}", missing its second argument.
    await page.keyboard.type("\\frac{a", { delay: 20 });
    await page.locator(".cm-math-editor-preview .katex-error").waitFor();
    await page.keyboard.press("End");
    await page.keyboard.type("{b", { delay: 20 });
    await page.locator(".cm-math-editor-preview .katex-error").waitFor({
      state: "detached",
    });
    await savedAs(page, file, "$$\n\\frac{a}{b}\n$$");
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\n\nafter");
    await page.locator(".cm-math-rendered .katex-display").waitFor();
    await savedAs(page, file, "$$\n\\frac{a}{b}\n$$\n\nafter");
    await page.close();
  });

  it("shows the ribbon only inside a formula and inserts a template with fields as one undo step", async () => {
    const { page, file } = await openNote("ribbon.md", "x $a$ y");
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("ArrowRight");
    assert.equal(await ribbon(page).count(), 0);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await ribbon(page).waitFor();
    assert.equal(await ribbon(page).getAttribute("aria-label"), "Math tools");
    await page.keyboard.press("Shift+ArrowRight");
    await ribbon(page)
      .getByRole("button", { name: "Fraction", exact: true })
      .click();
    await page.keyboard.type("1");
    await page.keyboard.press("Tab");
    await page.keyboard.type("2");
    await savedAs(page, file, "x $\\frac{1}{2}$ y");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await savedAs(page, file, "x $a$ y");

    // A slash menu opened inside the formula takes the ribbon's place.
    await page.keyboard.press("Control+Home");
    for (let i = 0; i < 4; i += 1) await page.keyboard.press("ArrowRight");
    await ribbon(page).waitFor();
    await page.keyboard.type(" /");
    await page.locator(".qy-slash-menu:not([hidden])").waitFor();
    await ribbon(page).waitFor({ state: "detached" });
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Backspace");
    await ribbon(page).waitFor();
    await savedAs(page, file, "x $a$ y");

    await page.keyboard.press("End");
    await ribbon(page).waitFor({ state: "detached" });
    await page.close();
  });

  it("searches the palette and keeps favourites across a restart", async () => {
    const { page } = await openNote("palette.md", "$a$");
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("ArrowRight");
    await ribbon(page).waitFor();
    const more = page.locator(".qy-math-more-btn");
    await more.click();
    assert.equal(await more.getAttribute("aria-expanded"), "true");
    const search = page.locator(".qy-math-search");
    await search.fill("zzzz");
    await page.getByText("No matches").waitFor();
    await search.fill("alpha");
    assert.equal(await page.getByText("No matches").isVisible(), false);
    const alpha = page.locator(".qy-math-more-item[aria-label='alpha']");
    assert.equal(await alpha.count(), 1);
    await alpha.click({ modifiers: ["Alt"] });
    await page
      .locator(".qy-math-more-item.qy-fav[aria-label='alpha']")
      .first()
      .waitFor();
    assert.equal(
      await page
        .locator(".qy-math-more-item.qy-fav[aria-label='alpha']")
        .first()
        .getAttribute("title"),
      "alpha (Alt+click to unfavorite)",
    );
    await search.press("Escape");
    assert.equal(await more.getAttribute("aria-expanded"), "false");
    // The session keeps the setting a moment after the change.
    await page.waitForTimeout(1500);
    await page.close();

    const reopened = await openNote("palette.md", "$a$");
    await reopened.page.keyboard.press("Control+Home");
    await reopened.page.keyboard.press("ArrowRight");
    await ribbon(reopened.page).waitFor();
    await reopened.page.locator(".qy-math-more-btn").click();
    const favourites = reopened.page
      .locator(".qy-math-section", { hasText: "Favorites" })
      .locator(".qy-math-more-item");
    assert.deepEqual(
      await favourites.evaluateAll((items) =>
        items.map((i) => i.getAttribute("aria-label")),
      ),
      ["alpha"],
    );
    await favourites.first().click({ modifiers: ["Alt"] });
    await reopened.page
      .locator(".qy-math-section", { hasText: "Favorites" })
      .waitFor({ state: "hidden" });
    await favourites.first().waitFor({ state: "detached" });
    await reopened.page
      .getByRole("menuitem", { name: "beta", exact: true })
      .click();
    await reopened.page
      .locator(".qy-math-more.open")
      .waitFor({ state: "detached" });
    await reopened.page.close();
  });
});
