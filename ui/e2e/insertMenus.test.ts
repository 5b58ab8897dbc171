/**
 * The slash menu, the table size picker and the block marker in a real
 * engine against the real host: chosen from the keyboard, the picker's
 * limits refused with their messages, and block options acting on the note.
 */
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { startTestServer, type TestServer } from "./server.js";
import { openFileInApp, savedAs } from "./notes.js";

describe("insert menus", { timeout: 240_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-insert-"));
    browser = await launchBrowser();
    server = await startTestServer();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  // A test that fails leaves no page behind to hold the focus from the next.
  const pages: Page[] = [];
  afterEach(async () => {
    await Promise.all(pages.splice(0).map((page) => page.close()));
  });

  async function openNote(
    name: string,
    text: string,
  ): Promise<{ page: Page; file: string }> {
    const file = path.join(dir, name);
    await writeFile(file, text);
    const page = await openFileInApp(browser, server, file);
    pages.push(page);
    return { page, file };
  }

  /**
   * Waits until the menu lists `labels`. The menu is drawn a frame after the
   * text changes: it can show for the `/` before the letters after it are
   * applied, so reading its items once as soon as it shows is a race.
   */
  async function waitForLabels(page: Page, labels: string[]) {
    await page.waitForFunction(
      (wanted) =>
        JSON.stringify(
          [
            ...document.querySelectorAll(
              ".qy-slash-menu:not([hidden]) .qy-menu-label",
            ),
          ].map((label) => label.textContent),
        ) === JSON.stringify(wanted),
      labels,
    );
  }

  /** Notes each key the page sees, so a lost key can be told from a menu that ignored it. */
  async function recordKeys(page: Page) {
    await page.evaluate(() => {
      const seen: string[] = [];
      Object.assign(window, { quilloryKeysSeen: seen });
      window.addEventListener(
        "keydown",
        (event) =>
          setTimeout(() => {
            const target = event.target as Element | null;
            seen.push(
              `${event.key} on ${target?.className ?? "nothing"}, handled: ${event.defaultPrevented}`,
            );
          }),
        true,
      );
    });
  }

  async function keyRecord(page: Page): Promise<string> {
    return page.evaluate(() => {
      const active = document.activeElement;
      const keys = (window as unknown as { quilloryKeysSeen?: string[] })
        .quilloryKeysSeen;
      return `keys seen: ${JSON.stringify(keys)}; focus: ${active?.className ?? "none"}; page focused: ${document.hasFocus()}`;
    });
  }

  it("opens on a slash starting a word, filters, dismisses and inserts from the keyboard", async () => {
    const { page, file } = await openNote("slash.md", "");
    const menu = page.locator(".qy-slash-menu");
    await page.keyboard.type("word/");
    await page.waitForTimeout(100);
    assert.equal(await menu.isVisible(), false);
    await page.keyboard.press("Enter");
    await page.keyboard.type("/h");
    await waitForLabels(page, [
      "H1",
      "H2",
      "H3",
      "Checklist",
      "Inline math",
      "Math block",
    ]);
    await recordKeys(page);
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "hidden" }).catch(async (error: Error) => {
      throw new Error(`${error.message}\n${await keyRecord(page)}`);
    });
    await page.keyboard.type("2");
    await menu.locator('[aria-selected="true"]', { hasText: "H2" }).waitFor();
    await page.keyboard.press("Enter");
    await page.keyboard.type("Topic");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.keyboard.type("/bu");
    await menu.waitFor();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await page.keyboard.type("first");
    await savedAs(page, file, "word/\n## Topic\n\n- first");
    await page.close();
  });

  it("picks a table size with its limits and messages", async () => {
    const { page, file } = await openNote("table.md", "");
    await page.keyboard.type("/tab");
    await page
      .locator(".qy-slash-menu .qy-menu-item", { hasText: "Table" })
      .waitFor();
    await page.keyboard.press("Enter");
    const picker = page.locator('.qy-table-picker[role="dialog"]');
    await picker.waitFor();
    const rows = picker.getByLabel("Rows", { exact: true });
    const columns = picker.getByLabel("Columns", { exact: true });
    const status = picker.locator('.qy-table-error[role="status"]');
    const insert = picker.locator(".qy-table-insert");
    assert.equal(
      await rows.evaluate((field) => field === document.activeElement),
      true,
    );
    await rows.fill("1001");
    assert.equal(
      await status.textContent(),
      "Use 1 to 1,000 rows and columns.",
    );
    assert.equal(await insert.isDisabled(), true);
    await rows.fill("200");
    await columns.fill("200");
    assert.equal(await status.textContent(), "Use 20,000 cells or fewer.");
    await columns.fill("");
    assert.equal(await status.textContent(), "Enter rows and columns.");
    await columns.press("e");
    await columns.press("-");
    assert.equal(await columns.inputValue(), "");
    await rows.fill("3");
    await columns.fill("4");
    assert.equal(await status.textContent(), "");
    await columns.press("Enter");
    await picker.waitFor({ state: "detached" });
    await savedAs(
      page,
      file,
      "| Column 1 | Column 2 | Column 3 | Column 4 |\n" +
        "| --- | --- | --- | --- |\n" +
        "|     |     |     |     |\n" +
        "|     |     |     |     |",
    );
    await page.close();
  });

  it("shows the caret block's marker and acts from its options menu", async () => {
    const { page, file } = await openNote(
      "blocks.md",
      "## Heading\n\nSome text\n",
    );
    const marker = page.locator(".qy-block-marker");
    await page.locator(".cm-line", { hasText: "Heading" }).click();
    await marker.filter({ hasText: "H2" }).waitFor();
    assert.equal(await marker.getAttribute("aria-label"), "Subtitle options");
    await page.locator(".cm-line", { hasText: "Some text" }).click();
    await marker.filter({ hasText: /^P$/ }).waitFor();
    await marker.click();
    const menu = page.locator('.qy-menu[aria-label="Block options"]');
    await menu.waitFor();
    await menu.locator(".qy-menu-item", { hasText: "Turn into" }).click();
    await page.locator(".qy-menu-item", { hasText: "Lists" }).click();
    await page.locator(".qy-menu-item", { hasText: "Task list" }).click();
    await menu.waitFor({ state: "detached" });
    await savedAs(page, file, "## Heading\n\n- [ ] Some text\n");
    await marker.click();
    await page
      .locator('.qy-menu[aria-label="Block options"] .qy-menu-item', {
        hasText: "Duplicate",
      })
      .click();
    await savedAs(
      page,
      file,
      "## Heading\n\n- [ ] Some text\n\n- [ ] Some text\n",
    );
    await page.close();
  });
});
