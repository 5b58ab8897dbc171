/**
 * The Markdown editor in a real engine against the real host: typing reaches
 * the tab and the saved file, the live preview hides and reveals marks, task
 * boxes toggle the text, nested lists fold, footnote references lead to their
 * notes, links never navigate the page, text tabs stay plain, and large or
 * odd notes load and save back unchanged.
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { postTestRoute, startTestServer, type TestServer } from "./server.js";

describe("the Markdown editor", { timeout: 240_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-editor-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** Asks the host to open `file` in the main window, as a later launch would. */
  function emitOpenFile(page: Page, file: string): Promise<number> {
    return postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: file,
      target: "main",
    });
  }

  /**
   * Writes `name` with `text` and opens it in a window of a fresh host, so no
   * session of an earlier test comes back with it.
   */
  async function openNote(
    name: string,
    text: string | Buffer,
  ): Promise<{ page: Page; file: string }> {
    const file = path.join(dir, name);
    await writeFile(file, text);
    await server?.stop();
    server = await startTestServer();
    const page = await browser.newPage();
    await page.goto(`${server.origin}index.html#token=${server.token}`);
    await page.locator(".qy-app .qy-tab").first().waitFor();
    // The window may not listen yet right after its first paint; opening twice only activates the tab.
    const tab = page.locator(".qy-tab.active", { hasText: name });
    for (
      let attempt = 0;
      attempt < 20 && (await tab.count()) === 0;
      attempt += 1
    ) {
      const status = await emitOpenFile(page, file);
      assert.equal(status, 200);
      await tab.waitFor({ timeout: 1000 }).catch(() => undefined);
    }
    await tab.waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    return { page, file };
  }

  /** Saves with Ctrl+S and waits until the file holds `expected`. */
  async function savedAs(page: Page, file: string, expected: string) {
    await page.keyboard.press("Control+s");
    let text = "";
    for (let attempt = 0; attempt < 100; attempt += 1) {
      text = await readFile(file, "utf8");
      if (text === expected) return;
      await page.waitForTimeout(50);
    }
    assert.equal(text, expected);
  }

  const lineTexts = (page: Page) => page.locator(".cm-line").allTextContents();

  it("writes what is typed, with pairs, lists and rules, into the tab's text", async () => {
    const { page, file } = await openNote("typed.md", "");
    await page.keyboard.type("# Title\n* item\n\n\n(x");
    await page.keyboard.press("End");
    await page.keyboard.type("\n---\n*it");
    await savedAs(page, file, "# Title\n* item\n\n(x)\n\n---\n*it*");
    await page.close();
  });

  it("hides marks away from the caret and shows them dimmed where it touches", async () => {
    const { page } = await openNote("marks.md", "# Head\n\na **bold** b\n");
    await page.keyboard.press("Control+End");
    assert.deepEqual((await lineTexts(page)).slice(0, 3), [
      "Head",
      "",
      "a bold b",
    ]);
    await page.locator(".cm-line", { hasText: "bold" }).click();
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    assert.equal((await lineTexts(page))[2], "a **bold** b");
    assert.equal(
      await page.locator(".cm-line").nth(2).locator(".cm-md-mark").count(),
      2,
    );
    await page.close();
  });

  it("shows bullets per level and toggles a task box in the text", async () => {
    const { page, file } = await openNote(
      "lists.md",
      "* one\n    * two\n        * three\n\n- [ ] task\n\nend",
    );
    await page.keyboard.press("Control+End");
    const levels = await page
      .locator(".cm-list-bullet")
      .evaluateAll((bullets) =>
        bullets.map((b) => (b as HTMLElement).dataset.level),
      );
    assert.deepEqual(levels, ["1", "2", "3"]);
    await page.locator(".cm-task-box").click();
    await page.locator('.cm-task-box[data-checked="true"]').waitFor();
    await savedAs(
      page,
      file,
      "* one\n    * two\n        * three\n\n- [x] task\n\nend",
    );
    await page.close();
  });

  it("folds a nested list from its chevron and unfolds it from the placeholder", async () => {
    const { page } = await openNote(
      "fold.md",
      "* one\n    * two\n    * three\n* four\n",
    );
    await page.keyboard.press("Control+End");
    const chevron = page.locator(".cm-fold-chevron");
    assert.equal(await chevron.count(), 1);
    await chevron.click();
    await page.locator(".cm-fold-ellipsis").waitFor();
    assert.equal(await chevron.getAttribute("data-collapsed"), "true");
    assert.deepEqual(
      (await lineTexts(page)).map((text) => text.trim()),
      ["one…", "four", ""],
    );
    await page.locator(".cm-fold-ellipsis").click();
    await page.locator(".cm-fold-ellipsis").waitFor({ state: "detached" });
    assert.deepEqual(
      (await lineTexts(page)).map((text) => text.trim()),
      ["one", "two", "three", "four", ""],
    );
    await page.close();
  });

  it("draws footnote references with KaTeX and jumps to their definition", async () => {
    const text =
      "See[^1] here.\n\n" + "filler\n\n".repeat(80) + "[^1]: The note.\n";
    const { page, file } = await openNote("notes.md", text);
    const ref = page.locator(".cm-footnote-ref");
    await ref.locator(".katex").waitFor();
    assert.equal(await ref.getAttribute("title"), "Footnote 1");
    // The page's policy lets the bundled KaTeX fonts load.
    await page.waitForFunction(() =>
      [...document.fonts].some(
        (font) => font.family.includes("KaTeX") && font.status === "loaded",
      ),
    );
    await ref.click();
    await page.waitForFunction(() => {
      const scroller = document.querySelector(
        ".qy-editor-scroll[data-active] .cm-scroller",
      );
      const definition = [...document.querySelectorAll(".cm-line")].find(
        (line) => line.textContent?.startsWith("[^1]:"),
      );
      if (!scroller || !definition) return false;
      const view = scroller.getBoundingClientRect();
      const line = definition.getBoundingClientRect();
      return line.top >= view.top && line.bottom <= view.bottom;
    });
    await page.keyboard.type("!");
    await savedAs(page, file, text.replace("[^1]: The", "[^1]:! The"));
    await page.close();
  });

  it("follows heading links in the note and never navigates the page", async () => {
    const { page } = await openNote(
      "links.md",
      "[bad](javascript:alert(1)) [go](#far-away)\n\n" +
        "filler\n\n".repeat(80) +
        "## Far away\n\n" +
        "filler\n\n".repeat(80),
    );
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Control+Home");
    const before = page.url();
    await page.locator(".cm-line").first().getByText("bad").click();
    await page
      .locator(".cm-link", { hasText: "go" })
      .click({ position: { x: 2, y: 4 } });
    await page.waitForFunction(() => {
      const heading = document.querySelector(".cm-h2");
      return heading !== null && heading.getBoundingClientRect().top < 200;
    });
    assert.equal(page.url(), before);
    await page.close();
  });

  it("keeps text tabs plain: raw mode, no lists, boxes or links made while typing", async () => {
    const { page, file } = await openNote("plain.txt", "");
    assert.equal(await page.locator(".cm-editor.qy-raw").count(), 1);
    await page.keyboard.type("www.example.com x\n[] z");
    await savedAs(page, file, "www.example.com x\n[] z");
    await page.close();
  });

  it("loads large and odd notes and saves them back byte for byte", async () => {
    const big =
      "# Heading\n\n- item with **bold** and [link](https://a.com)\n\n```\ncode\n```\n".repeat(
        160_000,
      );
    const cases: [string, string][] = [
      ["big.md", big.slice(0, 10 * 1024 * 1024)],
      ["line.md", "word ".repeat(400_000)],
      [
        "nested.md",
        Array.from(
          { length: 200 },
          (_, i) => `${"  ".repeat(i)}- ${"> ".repeat(i % 30)}x`,
        ).join("\n"),
      ],
      [
        "open.md",
        "**bold *it `code\n```\nfence\n$$\nmath\n<div>\n[link](http://",
      ],
      ["crlf.md", "a\r\nb\r\n---\r\n"],
    ];
    for (const [name, text] of cases) {
      const { page, file } = await openNote(name, text);
      await page.keyboard.press("Control+End");
      await page.keyboard.type("!");
      await page.keyboard.press("Backspace");
      assert.equal(
        await page.locator(".qy-tab.active .qy-tab-dot").count(),
        0,
        name,
      );
      await page.keyboard.type("!");
      await savedAs(page, file, text + "!");
      await page.close();
    }
  });

  it("keeps each untouched line's ending on save, gives new lines the usual one, and is clean again after undo", async () => {
    const cases: [string, string, string][] = [
      ["mixed.md", "a\r\nb\nc\r\nd\r\n", "a\r\nb\nc\r\nd\r\n!\r\n?"],
      ["mostly-lf.md", "a\nb\r\nc\nd\n", "a\nb\r\nc\nd\n!\n?"],
      ["lone-cr.txt", "a\rb\rc", "a\rb\rc!\r?"],
    ];
    const dots = (page: Page) =>
      page.locator(".qy-tab.active .qy-tab-dot").count();
    for (const [name, text, expected] of cases) {
      const { page, file } = await openNote(name, text);
      // Joining the first two lines deletes a break; undoing brings it back with its ending.
      await page.keyboard.press("Control+Home");
      await page.keyboard.press("End");
      await page.keyboard.press("Delete");
      assert.equal(await dots(page), 1, name);
      await page.keyboard.press("Control+z");
      await page.waitForFunction(
        () => !document.querySelector(".qy-tab.active .qy-tab-dot"),
      );
      await page.keyboard.press("Control+End");
      await page.keyboard.type("!");
      await page.keyboard.press("Enter");
      await page.keyboard.type("?");
      await savedAs(page, file, expected);
      await page.close();
    }
  });

  it("keeps every key typed into a large note across tab switches and an immediate save", async () => {
    const text = `${"x".repeat(79)}\n`.repeat(4000);
    const { page, file } = await openNote("long.md", text);
    await page.keyboard.press("Control+Home");
    await page.keyboard.type("abc");
    await page.evaluate(() =>
      (
        window as unknown as {
          quilloryStore: { getState(): { newTab(format: string): void } };
        }
      ).quilloryStore
        .getState()
        .newTab("md"),
    );
    await page.locator(".qy-tab.active", { hasText: "Untitled" }).waitFor();
    await page.locator(".qy-tab", { hasText: "long.md" }).click();
    await page.locator(".qy-tab.active", { hasText: "long.md" }).waitFor();
    // The cached editor comes back with its caret after "abc".
    await page.keyboard.type("def");
    await savedAs(page, file, `abcdef${text}`);
    await page.close();
  });

  it("goes to line:column from the Ctrl+G dialog and refuses anything else", async () => {
    const filler = Array.from({ length: 200 }, (_, i) => `line ${i + 4}`);
    const text = ["first", "second", "third", ...filler].join("\n");
    const { page, file } = await openNote("lines.md", text);
    const dialog = page.getByRole("dialog", { name: "Go to line" });
    const field = dialog.getByLabel("Line number (1 to 203)");
    const error = dialog.getByRole("alert");

    await page.keyboard.press("Control+g");
    await page.keyboard.type("3:");
    await page.keyboard.press("Enter");
    assert.equal(
      await error.textContent(),
      "Enter a line number, or line:column.",
    );
    await page.keyboard.type("2");
    assert.equal(await error.count(), 0);
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    await page.keyboard.type("X");

    await page.keyboard.press("Control+g");
    await field.fill("1:0");
    await dialog.getByRole("button", { name: "Go" }).click();
    await page.keyboard.type("Y");

    await page.keyboard.press("Control+g");
    await field.fill(" 150 ");
    await page.keyboard.press("Enter");
    // The target line sits in the middle of the editor's view.
    await page.waitForFunction(() => {
      const editor = document.querySelector(
        ".qy-editor-scroll[data-active] .cm-scroller",
      );
      const line = [...document.querySelectorAll(".cm-line")].find(
        (candidate) => candidate.textContent === "line 150",
      );
      if (!editor || !line) return false;
      const view = editor.getBoundingClientRect();
      const box = line.getBoundingClientRect();
      return (
        Math.abs(box.top + box.height / 2 - (view.top + view.height / 2)) <
        box.height
      );
    });
    await page.keyboard.press("Control+g");
    await page.keyboard.press("Escape");
    await page.keyboard.type("Z");

    const expected = text
      .replace("first", "Yfirst")
      .replace("third", "tXhird")
      .replace("line 150", "Zline 150");
    await savedAs(page, file, expected);
    await page.close();
  });

  it("slides the newly shown editor in from its tab's side, but not on a close", async () => {
    const { page } = await openNote("left.md", "left");
    const right = path.join(dir, "right.md");
    await writeFile(right, "right");
    await emitOpenFile(page, right);
    await page.locator(".qy-tab.active", { hasText: "right.md" }).waitFor();
    await page.evaluate(() => {
      const seen: string[] = [];
      Object.assign(window, { swipes: seen });
      new MutationObserver((changes) => {
        for (const change of changes) {
          const side = (change.target as HTMLElement).dataset.swipe;
          if (side) seen.push(side);
        }
      }).observe(document.body, {
        subtree: true,
        attributeFilter: ["data-swipe"],
      });
    });
    const swipeEnded = () =>
      page.waitForFunction(() => !document.querySelector("[data-swipe]"));

    await page.locator(".qy-tab", { hasText: "left.md" }).click();
    await swipeEnded();
    await page.locator(".qy-tab", { hasText: "right.md" }).click();
    await swipeEnded();
    await page.getByRole("button", { name: "Close right.md" }).click();
    await page.locator(".qy-tab", { hasText: "right.md" }).waitFor({
      state: "detached",
    });
    await page.waitForFunction(
      () => !document.querySelector(".qy-close-snapshot"),
    );
    assert.deepEqual(
      await page.evaluate(
        () => (window as unknown as { swipes: string[] }).swipes,
      ),
      ["left", "right"],
    );
    await page.close();
  });
});
