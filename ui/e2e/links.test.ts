/**
 * Document links, find and replace, and spell checking in a real engine
 * against the real host, with real files: link widgets and their missing
 * state, creating a missing page, the link picker, link updates after a
 * rename, the find bar's counts and replace all, and misspellings underlined
 * and corrected through the right-click menu.
 */
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

describe("links, find and spelling", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  const servers: TestServer[] = [];

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-links-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    for (const server of servers) await server.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** Writes `files` under a fresh folder and opens the first in a new window. */
  async function openNotes(folder: string, files: Record<string, string>) {
    const root = path.join(dir, folder);
    for (const [name, text] of Object.entries(files)) {
      await mkdir(path.dirname(path.join(root, name)), { recursive: true });
      await writeFile(path.join(root, name), text);
    }
    const server = await startTestServer();
    servers.push(server);
    const page = await openAppPage(browser, server);
    await page.setViewportSize({ width: 1100, height: 700 });
    const first = Object.keys(files)[0]!;
    await postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: path.join(root, first),
      target: "main",
    });
    await page
      .locator(".qy-tab.active", { hasText: path.basename(first) })
      .waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    return { page, server, root };
  }

  const content = (page: Page) =>
    page.evaluate(() => {
      const store = (
        window as unknown as {
          quilloryStore: {
            getState(): { activeTab(): { content: string } | undefined };
          };
        }
      ).quilloryStore;
      return store.getState().activeTab()?.content ?? "";
    });

  async function contentIs(page: Page, expected: string) {
    await page.waitForFunction(
      (text) =>
        (
          window as unknown as {
            quilloryStore: {
              getState(): { activeTab(): { content: string } | undefined };
            };
          }
        ).quilloryStore
          .getState()
          .activeTab()?.content === text,
      expected,
    );
  }

  async function answerMessage(page: Page, button: string) {
    const dialog = page.locator(".qy-message");
    await dialog.waitFor();
    const text = await dialog.locator("p").innerText();
    await dialog.getByRole("button", { name: button }).click();
    await dialog.waitFor({ state: "detached" });
    return text;
  }

  /** Places the caret at the end of the note. */
  async function caretAtEnd(page: Page) {
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+End");
  }

  it("counts matches, steps through them and replaces all literally as one undo step", async () => {
    const { page } = await openNotes("find", {
      "find.md": "cat Cat a.b axb cat",
    });
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("Control+f");
    const field = page.getByRole("textbox", { name: "Find" });
    await field.waitFor();
    const count = page.locator(".qy-find-count");
    await field.fill("cat");
    await page.waitForFunction(
      () => document.querySelector(".qy-find-count")?.textContent === "1 of 3",
    );
    assert.equal(await page.locator(".cm-find-match").count(), 3);
    await field.press("Enter");
    assert.equal(await count.textContent(), "2 of 3");
    await field.press("Shift+Enter");
    await field.press("Shift+Enter");
    assert.equal(await count.textContent(), "3 of 3", "wraps backwards");

    await field.fill("a.b");
    await page.waitForFunction(() =>
      document.querySelector(".qy-find-count")?.textContent?.endsWith(" of 1"),
    );
    await field.fill("cat");
    await page.locator(".qy-find-expand").click();
    await page.getByRole("textbox", { name: "Replace" }).fill("$&x");
    await page.getByRole("button", { name: "Replace all" }).click();
    await contentIs(page, "$&x $&x a.b axb $&x");
    await page.waitForFunction(
      () => document.querySelector(".qy-find-count")?.textContent === "0 of 0",
    );
    assert.equal(
      await page
        .getByRole("button", { name: "Replace", exact: true })
        .isDisabled(),
      true,
    );

    await field.press("Escape");
    await page.locator(".qy-find").waitFor({ state: "detached" });
    assert.equal(await page.locator(".cm-find-match").count(), 0);
    await page.keyboard.press("Control+z");
    await contentIs(page, "cat Cat a.b axb cat");
    await page.close();
  });

  it("pre-fills the find field with the selection and closes options before the bar", async () => {
    const { page } = await openNotes("prefill", { "pre.md": "one two one" });
    await page.locator(".cm-line").first().dblclick();
    await page.keyboard.press("Control+f");
    const field = page.getByRole("textbox", { name: "Find" });
    await field.waitFor();
    await page.waitForFunction(() =>
      document.querySelector(".qy-find-count")?.textContent?.endsWith(" of 2"),
    );
    assert.match(await field.inputValue(), /^(one|two)$/);
    await page.getByRole("button", { name: "Search options" }).click();
    await page.getByRole("menu", { name: "Search options" }).waitFor();
    await field.press("Escape");
    await page
      .getByRole("menu", { name: "Search options" })
      .waitFor({ state: "detached" });
    assert.equal(await page.locator(".qy-find").count(), 1);
    await field.press("Escape");
    await page.locator(".qy-find").waitFor({ state: "detached" });
    await page.close();
  });

  it("draws links, marks missing ones, keeps markup as text and creates a missing page beside the note", async () => {
    const { page, root } = await openNotes("create", {
      "note.md":
        "Go to [[Missing Page]] or [[exists|the label]].\n\n[[<img src=x onerror=window.__ran=1>|<b>l</b>]]\n\n`[[code]]`\n",
      "sub/exists.md": "here",
    });
    const missing = page.locator(".qy-wikilink.is-missing", {
      hasText: "Missing Page",
    });
    await missing.waitFor();
    assert.equal(await missing.getAttribute("title"), "Create Missing Page");
    const found = page.locator(".qy-wikilink:not(.is-missing)", {
      hasText: "the label",
    });
    await found.waitFor();
    assert.equal(await found.getAttribute("title"), "Open exists (Ctrl+click)");
    assert.equal(
      await page.locator(".qy-wikilink", { hasText: "<b>l</b>" }).count(),
      1,
    );
    assert.equal(
      await page
        .locator(".cm-content img:not(.cm-widgetBuffer), .cm-content b")
        .count(),
      0,
    );
    assert.equal(
      await page.evaluate(() => (window as { __ran?: number }).__ran),
      undefined,
    );
    assert.equal(
      await page.locator(".qy-wikilink", { hasText: "code" }).count(),
      0,
    );

    await missing.click();
    const created = path.join(root, "Missing Page.md");
    assert.equal(await answerMessage(page, "Create"), `Create ${created}?`);
    await page
      .locator(".qy-tab.active", { hasText: "Missing Page.md" })
      .waitFor();
    assert.equal(await readFile(created, "utf8"), "");

    await page.locator(".qy-tab", { hasText: "note.md" }).click();
    await page.locator(".qy-wikilink", { hasText: "the label" }).waitFor();
    await page
      .locator(".qy-wikilink", { hasText: "the label" })
      .click({ modifiers: ["Control"] });
    await page.locator(".qy-tab.active", { hasText: "exists.md" }).waitFor();
    await page.close();
  });

  it("inserts a relative link from the picker, and the full path with a label from elsewhere", async () => {
    const far = path.join(dir, "elsewhere", "Far Note.md");
    await mkdir(path.dirname(far), { recursive: true });
    await writeFile(far, "far");
    const { page, server } = await openNotes("picker", {
      "note.md": "Start ",
      "sub/Target.md": "t",
    });
    await caretAtEnd(page);
    await page.keyboard.type("[[");
    const picker = page.getByRole("dialog", { name: "Link to a document" });
    await picker.waitFor();
    await page.keyboard.type("targ");
    const row = picker.locator(".qy-wikipick-row", { hasText: "Target.md" });
    await row.waitFor();
    assert.equal(await row.getAttribute("aria-selected"), "true");
    await page.keyboard.press("Enter");
    await picker.waitFor({ state: "detached" });
    await contentIs(page, "Start [[sub/Target]]");

    await page.keyboard.type(" [[");
    await picker.waitFor();
    await postTestRoute(page, server, "dialog-answers", [[far]]);
    await picker.getByRole("option", { name: "Browse…" }).click();
    await contentIs(page, `Start [[sub/Target]] [[${far}|Far Note]]`);

    await page.keyboard.type(" `[[");
    await page.waitForTimeout(300);
    assert.equal(await picker.count(), 0, "no picker inside code");
    await page.close();
  });

  it("closes the picker when another split pane becomes active", async () => {
    const { page, server, root } = await openNotes("panes", {
      "left.md": "Left ",
      "right.md": "Right",
    });
    await postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: path.join(root, "right.md"),
      target: "main",
    });
    await page.locator(".qy-tab.active", { hasText: "right.md" }).waitFor();
    await page.locator(".qy-tab", { hasText: "left.md" }).click();
    await page
      .locator(".qy-tab", { hasText: "right.md" })
      .click({ button: "right" });
    await page
      .getByRole("menuitem", { name: "Split Tab with Current Tab" })
      .click();
    await page.locator(".qy-pane").nth(1).waitFor();
    const left = page
      .locator(".qy-pane", { hasText: "Left" })
      .locator(".cm-content");
    await left.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("[[");
    const picker = page.getByRole("dialog", { name: "Link to a document" });
    await picker.waitFor();
    await page.keyboard.press("Control+Tab");
    await picker.waitFor({ state: "detached" });
    await page.close();
  });

  it("offers to update links in closed files after a rename, and refuses a name a link cannot hold", async () => {
    const { page, root } = await openNotes("rename", {
      "a.md": "I am a",
      "c.md": "see [[a]], [[a|L]] and [[other]]",
    });
    const rename = (name: string) =>
      page.evaluate((to) => {
        const store = (
          window as unknown as {
            quilloryStore: {
              getState(): {
                activeId: string;
                renameTab(id: string, name: string): Promise<void>;
              };
            };
          }
        ).quilloryStore.getState();
        void store.renameTab(store.activeId, to);
      }, name);
    await rename("b.md");
    assert.equal(
      await answerMessage(page, "Update links"),
      "Update links to a.md in 1 file?",
    );
    const cFile = path.join(root, "c.md");
    for (let i = 0; i < 50; i += 1) {
      if ((await readFile(cFile, "utf8")).includes("[[b]]")) break;
      await page.waitForTimeout(100);
    }
    assert.equal(
      await readFile(cFile, "utf8"),
      "see [[b]], [[b|L]] and [[other]]",
    );

    await page.locator(".qy-tab.active", { hasText: "b.md" }).waitFor();
    await rename("b]x.md");
    assert.match(
      await answerMessage(page, "OK"),
      /^Links to b\.md in 1 file were not updated/,
    );
    assert.equal(
      await readFile(cFile, "utf8"),
      "see [[b]], [[b|L]] and [[other]]",
    );
    await page.close();
  });

  it("lists the notes linking to the open one in the Wikilinks tab and goes to the link", async () => {
    const { page } = await openNotes("backlinks", {
      "target.md": "I am linked",
      "one.md": "first line\nsee [[target|T]] here\nlast",
      "deep/two.md": "[[target]]",
      "three.md": "[[elsewhere]] and `[[target]]`",
    });
    if ((await page.locator(".qy-sidebar[aria-hidden]").count()) > 0)
      await page.keyboard.press("Control+Shift+L");
    await page.getByRole("tab", { name: "Wikilinks" }).click();
    const entries = page.locator(".qy-backlink");
    await page.waitForFunction(
      () => document.querySelectorAll(".qy-backlink").length === 2,
    );
    assert.deepEqual((await entries.allInnerTexts()).sort(), [
      "one.md\nsee [[target|T]] here",
      "two.md\n[[target]]",
    ]);
    await entries.filter({ hasText: "one.md" }).click();
    await page.locator(".qy-tab.active", { hasText: "one.md" }).waitFor();
    await page.waitForFunction(() => {
      const selection = window.getSelection();
      return selection?.focusNode?.textContent?.includes("here") ?? false;
    });
    await page.close();
  });

  it("underlines misspellings outside code, replaces one from a suggestion and forgets one added to the dictionary", async () => {
    const { page } = await openNotes("spelling", {
      "spell.md":
        "Helo brave wrld\n\nThe `speling` stays\n\n```\nmisspeled\n```\n",
    });
    const marked = () =>
      page.evaluate(() =>
        [...(CSS.highlights.get("quillory-spelling") ?? [])]
          .map((range) => range.toString())
          .sort(),
      );
    await page.waitForFunction(
      () => (CSS.highlights.get("quillory-spelling")?.size ?? 0) >= 2,
    );
    // Once drawn, the underline never covers code.
    assert.deepEqual(await marked(), ["Helo", "wrld"]);

    /** The middle of the underlined word, once it is underlined. */
    const pointAt = async (word: string) => {
      const box = await page.waitForFunction((wanted) => {
        const range = [...(CSS.highlights.get("quillory-spelling") ?? [])].find(
          (r) => r.toString() === wanted,
        );
        const rect = (range as Range | undefined)?.getBoundingClientRect();
        return rect && rect.width > 0
          ? { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 }
          : null;
      }, word);
      return (await box.jsonValue()) as { x: number; y: number };
    };

    let at = await pointAt("Helo");
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: "Spellcheck" }).hover();
    const first = page.locator(".qy-menu").last().getByRole("menuitem").first();
    await page.waitForFunction(() =>
      [...document.querySelectorAll(".qy-menu [role=menuitem]")].some((item) =>
        item.textContent?.includes("Ignore Helo"),
      ),
    );
    await page.waitForFunction(
      () =>
        ![...document.querySelectorAll(".qy-menu [role=menuitem]")].some(
          (item) => item.textContent?.includes("Checking spelling"),
        ),
    );
    const suggestion = (
      await first.locator(".qy-menu-label").innerText()
    ).trim();
    assert.notEqual(suggestion, "No suggestions");
    await first.click();
    await contentIs(
      page,
      `${suggestion} brave wrld\n\nThe \`speling\` stays\n\n\`\`\`\nmisspeled\n\`\`\`\n`,
    );

    const wrldMarked = (marked: boolean) =>
      page.waitForFunction(
        (wanted) =>
          [...(CSS.highlights.get("quillory-spelling") ?? [])].some(
            (range) => range.toString() === "wrld",
          ) === wanted,
        marked,
      );
    // Ignore hides the occurrence only until the note is edited.
    at = await pointAt("wrld");
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: "Spellcheck" }).hover();
    await page.getByRole("menuitem", { name: "Ignore wrld" }).click();
    await wrldMarked(false);
    await page.keyboard.press("Control+End");
    await page.keyboard.type("x");
    await wrldMarked(true);

    at = await pointAt("wrld");
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: "Spellcheck" }).hover();
    await page.getByRole("menuitem", { name: "Add to dictionary" }).click();
    await page.waitForFunction(
      () =>
        ![...(CSS.highlights.get("quillory-spelling") ?? [])].some(
          (range) => range.toString() === "wrld",
        ),
    );

    await page.keyboard.press("Alt+F7");
    await page.waitForFunction(() => !CSS.highlights.has("quillory-spelling"));
    assert.equal(
      await content(page).then((text) => text.includes("wrld")),
      true,
    );
    await page.close();
  });

  it("underlines misspellings in table cells, not their code, and replaces one keeping its marks", async () => {
    const { page } = await openNotes("table-spelling", {
      "cells.md":
        "| Name | Note |\n|---|---|\n| brave **wrld** | `speling` |\n",
    });
    await page.locator(".cm-table-wrap td").first().waitFor();
    await page.waitForFunction(() =>
      [...(CSS.highlights.get("quillory-spelling") ?? [])].some(
        (range) => range.toString() === "wrld",
      ),
    );
    const marked = await page.evaluate(() =>
      [...(CSS.highlights.get("quillory-spelling") ?? [])].map((range) =>
        range.toString(),
      ),
    );
    assert.deepEqual(marked, ["wrld"]);

    const at = await page.evaluate(() => {
      const range = [
        ...(CSS.highlights.get("quillory-spelling") ?? []),
      ][0] as Range;
      const rect = range.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: "Spellcheck" }).hover();
    const submenu = page.locator(".qy-menu", {
      has: page.getByRole("menuitem", { name: "Ignore wrld" }),
    });
    await submenu.waitFor();
    await page.waitForFunction(
      () =>
        ![...document.querySelectorAll(".qy-menu [role=menuitem]")].some(
          (item) => item.textContent?.includes("Checking spelling"),
        ),
    );
    const first = submenu.getByRole("menuitem").first();
    const suggestion = (
      await first.locator(".qy-menu-label").innerText()
    ).trim();
    assert.notEqual(suggestion, "No suggestions");
    await first.click();
    await contentIs(
      page,
      `| Name | Note |\n|---|---|\n| brave **${suggestion}** | \`speling\` |\n`,
    );
    await page.close();
  });
});
