/**
 * The Markdown editor in a real engine against the real host: typing reaches
 * the tab and the saved file, the live preview hides and reveals marks, task
 * boxes toggle the text, nested lists fold, footnote references lead to their
 * notes, links never navigate the page, text tabs stay plain, and large or
 * odd notes load and save back unchanged.
 */
import assert from "node:assert/strict";
import {
  mkdir,
  mkdtemp,
  readFile,
  rm,
  stat,
  utimes,
  writeFile,
} from "node:fs/promises";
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
    const page = await openAppPage(browser, server);
    assert.equal(await emitOpenFile(page, file), 200);
    await page.locator(".qy-tab.active", { hasText: name }).waitFor();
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

  /**
   * Waits until `pick` of the drawn lines equals `expected`: the parser may
   * finish a note in the background when the machine is busy, and the marks
   * are drawn once it has.
   */
  async function linesBecome(
    page: Page,
    pick: (lines: string[]) => unknown,
    expected: unknown,
  ) {
    let actual: unknown;
    for (let attempt = 0; attempt < 100; attempt += 1) {
      actual = pick(await lineTexts(page));
      if (JSON.stringify(actual) === JSON.stringify(expected)) return;
      await page.waitForTimeout(50);
    }
    assert.deepEqual(actual, expected);
  }

  /** What the host handed to the system opener since the last call. */
  function takeOpened(page: Page): Promise<{ kind: string; target: string }[]> {
    return page.evaluate(
      async (token) =>
        (
          await fetch("/__test/opened", {
            method: "POST",
            headers: { "X-Quillory-Token": token },
            body: "{}",
          })
        ).json(),
      server.token,
    );
  }

  /** Faults of the page: errors that reached the window or were logged. */
  function watchFaults(page: Page): string[] {
    const faults: string[] = [];
    page.on("pageerror", (error) => faults.push(error.message));
    page.on("console", (message) => {
      if (message.type() === "error") faults.push(message.text());
    });
    return faults;
  }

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
    await linesBecome(page, (lines) => lines.slice(0, 3), [
      "Head",
      "",
      "a bold b",
    ]);
    await page.locator(".cm-line", { hasText: "bold" }).click();
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await linesBecome(page, (lines) => lines[2], "a **bold** b");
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
    await chevron.first().waitFor();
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

  it("opens notes whose link target is wrapped onto its own line, with the caret anywhere", async () => {
    const cases: [string, string, string][] = [
      ["wrapped-a.md", "See [link](\nhttps://a.com\n)\n\nend", "link"],
      ["wrapped-b.md", "See [](\nhttps://b.com)\n\nend", "https://b.com"],
      ["wrapped-c.md", "See [x](https://c.com\n)\n\nend", "x"],
    ];
    for (const [name, text, shown] of cases) {
      const { page, file } = await openNote(name, text);
      const faults = watchFaults(page);
      await page.keyboard.press("Control+End");
      await page.locator(".cm-link", { hasText: shown }).first().waitFor();
      await page.keyboard.press("Control+Home");
      for (let step = 0; step < text.length; step += 1)
        await page.keyboard.press("ArrowRight");
      await page.keyboard.type("!");
      await savedAs(page, file, text + "!");
      assert.equal(await page.locator(".qy-editor-notice").count(), 0, name);
      assert.deepEqual(faults, [], name);
      await page.close();
    }
  });

  it("keeps a fault in one tab's editor inside that tab", async () => {
    const { page, file } = await openNote("good.md", "good");
    // The next editor built while faulty.md is the active tab fails as it is constructed.
    await page.evaluate(() => {
      const Original = window.MutationObserver;
      let injected = false;
      window.MutationObserver = class extends Original {
        constructor(callback: MutationCallback) {
          const tab = document.querySelector(".qy-tab.active");
          if (!injected && tab?.textContent?.includes("faulty.md")) {
            injected = true;
            throw new Error("injected editor fault");
          }
          super(callback);
        }
      };
    });
    const faulty = path.join(dir, "faulty.md");
    await writeFile(faulty, "# faulty\n");
    await emitOpenFile(page, faulty);
    const notice = page.locator(".qy-editor-notice");
    await notice.waitFor();
    assert.match(
      (await notice.textContent()) ?? "",
      /could not be shown with its preview/,
    );
    // The faulty note is still editable, as plain source.
    await page.locator(".cm-editor.qy-raw").waitFor();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("more");
    await savedAs(page, faulty, "# faulty\nmore");
    // The other tab works as before.
    await page.locator(".qy-tab", { hasText: "good.md" }).click();
    await page.locator(".qy-tab.active", { hasText: "good.md" }).waitFor();
    assert.equal(await notice.count(), 0);
    await page.keyboard.press("Control+End");
    await page.keyboard.type("!");
    await savedAs(page, file, "good!");
    assert.equal(await page.locator(".qy-app").count(), 1);
    await page.close();
  });

  it("keeps a note's byte-order mark, untouched and edited", async () => {
    const bytes = Buffer.concat([
      Buffer.from([0xef, 0xbb, 0xbf]),
      Buffer.from("# Title\n\ntext\n"),
    ]);
    const { page, file } = await openNote("bom.md", bytes);
    const old = new Date(Date.now() - 60_000);
    await utimes(file, old, old);
    await page.keyboard.press("Control+s");
    for (
      let attempt = 0;
      attempt < 100 && (await stat(file)).mtimeMs === old.getTime();
      attempt += 1
    )
      await page.waitForTimeout(50);
    assert.notEqual((await stat(file)).mtimeMs, old.getTime());
    assert.deepEqual(await readFile(file), bytes);
    await page.keyboard.press("Control+End");
    await page.keyboard.type("!");
    await savedAs(page, file, "\ufeff# Title\n\ntext\n!");
    await page.close();
  });

  it("types plainly in text tabs: only brackets and quotes pair, Enter continues nothing", async () => {
    const { page, file } = await openNote("typing.txt", "");
    const table: [string, string][] = [
      ["* b", "* b"],
      ["costs $5 today", "costs $5 today"],
      ["snake_case `x` ~y", "snake_case `x` ~y"],
      ["- a\nb", "- a\nb"],
      ["> q\nr", "> q\nr"],
      ["1. one\ntwo", "1. one\ntwo"],
      ['say "hi', 'say "hi"'],
      ["f(x", "f(x)"],
    ];
    for (const [typed, expected] of table) {
      await page.keyboard.press("Control+a");
      await page.keyboard.press("Delete");
      await page.keyboard.type(typed);
      assert.equal((await lineTexts(page)).join("\n"), expected, typed);
    }
    await savedAs(page, file, "f(x)");
    await page.close();
  });

  it("opens note links as tabs and hands only web addresses to the opener", async () => {
    await mkdir(path.join(dir, "sub"), { recursive: true });
    await writeFile(path.join(dir, "sub", "a.mdown"), "sub note");
    await writeFile(path.join(dir, "x.md"), "x");
    const { page } = await openNote(
      "targets.md",
      "[pdf](./a.pdf) [abs](/abs/x.md) [share](//evil.example)\n\n" +
        "[web](example.io/path) [note](sub/a.mdown)\n\nend",
    );
    await page.keyboard.press("Control+End");
    const tabs = await page.locator(".qy-tab").count();
    const table: [string, { kind: string; target: string }[]][] = [
      ["pdf", []],
      ["abs", []],
      ["share", []],
      ["web", [{ kind: "url", target: "https://example.io/path" }]],
    ];
    for (const [label, expected] of table) {
      await page.locator(".cm-link", { hasText: label }).click();
      await page.waitForTimeout(200);
      assert.deepEqual(await takeOpened(page), expected, label);
      assert.equal(await page.locator(".qy-tab").count(), tabs, label);
    }
    await page.locator(".cm-link", { hasText: "note" }).click();
    await page.locator(".qy-tab.active", { hasText: "a.mdown" }).waitFor();
    assert.deepEqual(await takeOpened(page), []);
    await page.close();
  });

  it("lines task boxes up, strikes only the task text, draws a bar per quote level and leaves room above the first line", async () => {
    const { page } = await openNote(
      "looks.md",
      "Notes\n\n- [ ] open task\n- [x] done task\n\n> outer\n> > inner\n> > > deepest\n\n" +
        "filler\n\n".repeat(80) +
        "end",
    );
    // Back at the top from the end, the first line shows its margin again.
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Control+Home");
    await page.locator(".cm-task-box").nth(1).waitFor();
    // The keys only ask for the scroll; measure once the top line has come
    // back and stays put from one frame to the next.
    await page.waitForFunction(
      () =>
        new Promise<boolean>((resolve) => {
          const line = () => document.querySelector(".cm-line");
          const top = line()?.getBoundingClientRect().top;
          requestAnimationFrame(() =>
            resolve(
              line()?.textContent === "Notes" &&
                line()?.getBoundingClientRect().top === top,
            ),
          );
        }),
    );
    const looks = await page.evaluate(() => {
      const top = (el: Element) => el.getBoundingClientRect().top;
      const boxes = [...document.querySelectorAll(".cm-task-box")].map(
        (box) => top(box) - top(box.closest(".cm-line")!),
      );
      const done = document.querySelector(".cm-task-done .cm-task-text")!;
      const doneBox = document.querySelector(".cm-task-done .cm-task-box")!;
      const quotes = [...document.querySelectorAll(".cm-quote")].map((line) => {
        const style = getComputedStyle(line);
        return [style.paddingLeft, style.backgroundSize];
      });
      const firstLine = document.querySelector(".cm-line")!;
      const strip = document.querySelector(".qy-tabbar")!;
      return {
        boxes,
        doneText: done.textContent,
        gap:
          done.getBoundingClientRect().left -
          doneBox.getBoundingClientRect().right,
        quotes,
        room: top(firstLine) - strip.getBoundingClientRect().bottom,
      };
    });
    await page.screenshot({
      path: path.join(
        process.env.ARTIFACTS ?? path.join(dir, "artifacts"),
        "editor-looks.png",
      ),
    });
    assert.ok(
      Math.abs(looks.boxes[0]! - looks.boxes[1]!) < 0.5,
      `${looks.boxes}`,
    );
    assert.equal(looks.doneText, "done task");
    assert.ok(looks.gap > 0 && looks.gap < 12, `gap ${looks.gap}`);
    assert.deepEqual(looks.quotes, [
      ["14px", "0px 100%"],
      ["31px", "17px 100%"],
      ["48px", "34px 100%"],
    ]);
    assert.ok(looks.room >= 24, `room ${looks.room}`);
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
