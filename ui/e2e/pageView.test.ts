/**
 * The page view in a real browser: switching keeps the middle line where it
 * was on screen, every line lies inside a sheet's margins (also after tables
 * and diagrams), headings start a sheet rather than end one, and edits above
 * move the sheet breaks.
 */
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  loadAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

const SHEET = 1056;
const MARGIN = 96;
const GAP = 28;

// Tables and diagrams are drawn with vertical margins that the editor's
// height map does not count: the sheets must follow what is drawn.
const WIDGETS: Readonly<Record<number, string>> = {
  0: "| Name | Qty |\n| --- | --- |\n| apple | 3 |\n| pear | 5 |\n",
  1: "```mermaid\ngraph TD\n  Start --> Finish\n```\n",
  2: "| Tool | Use |\n| --- | --- |\n| saw | cut |\n",
};

const NOTE = Array.from({ length: 12 }, (_, section) =>
  [
    `## Section ${section + 1}`,
    ...(WIDGETS[section] ? [WIDGETS[section]] : []),
    ...Array.from(
      { length: 8 },
      (_, n) =>
        `Paragraph ${section + 1}.${n + 1} with enough words to wrap around the line once or twice on a sheet of paper.`,
    ),
    "",
  ].join("\n"),
).join("\n");

interface LineBox {
  readonly text: string;
  readonly top: number;
  readonly bottom: number;
}

/** Every drawn line's and block's box relative to the top of the first sheet. */
function lineBoxes(page: Page): Promise<LineBox[]> {
  return page.evaluate(() => {
    const content = document.querySelector(
      ".qy-editor-scroll[data-active] .cm-content",
    )!;
    const origin = content.getBoundingClientRect().top;
    const blocks = content.querySelectorAll(
      ":scope > :not(.qy-page-spacer):not(.cm-gap)",
    );
    return [...blocks].map((line) => {
      const box = line.getBoundingClientRect();
      return {
        text: line.textContent ?? "",
        top: box.top - origin,
        bottom: box.bottom - origin,
      };
    });
  });
}

/** Fails unless every line lies within the content area of one sheet. */
function assertInsideSheets(lines: readonly LineBox[]) {
  const pitch = SHEET + GAP;
  for (const line of lines) {
    if (line.text === "") continue;
    const sheet = Math.floor(line.top / pitch);
    const top = sheet * pitch + MARGIN;
    const bottom = sheet * pitch + SHEET - MARGIN;
    assert.ok(
      line.top >= top - 1 && line.bottom <= bottom + 1,
      `"${line.text.slice(0, 30)}" at ${line.top}..${line.bottom} crosses sheet ${sheet} (${top}..${bottom})`,
    );
  }
}

describe("page view", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer;
  let page: Page;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-pages-"));
    const note = path.join(dir, "Long.md");
    await writeFile(note, NOTE);
    browser = await launchBrowser();
    server = await startTestServer();
    page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await loadAppPage(page, server);
    await postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: note,
      target: "main",
    });
    await page.locator(".qy-tab.active", { hasText: "Long.md" }).waitFor();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** The text and screen top of the line at the middle of the editor. */
  const middleLine = () =>
    page.evaluate(() => {
      const scroller = document.querySelector(
        ".qy-editor-scroll[data-active] .cm-scroller",
      )!;
      const box = scroller.getBoundingClientRect();
      const y = box.top + Math.min(box.height / 2, 300);
      const line = [...scroller.querySelectorAll(".cm-line")].find((l) => {
        const r = l.getBoundingClientRect();
        return r.top <= y && r.bottom > y;
      })!;
      return {
        text: line.textContent,
        top: line.getBoundingClientRect().top,
      };
    });

  /** Waits until the sheets stop moving: the same line boxes twice, a moment apart. */
  async function settled(): Promise<LineBox[]> {
    let last = "";
    for (let attempt = 0; attempt < 100; attempt++) {
      await page.waitForTimeout(150);
      const lines = await lineBoxes(page);
      const key = JSON.stringify(lines);
      if (key === last) return lines;
      last = key;
    }
    assert.fail("the page layout never settled");
  }

  it("switches to sheets keeping the middle line, and keeps every line inside a sheet", async () => {
    // The diagram drawn late would move the lines below it during the switch.
    await page.locator(".qy-mermaid svg").waitFor();
    await page.evaluate(() => {
      document
        .querySelector(".qy-editor-scroll[data-active] .cm-scroller")!
        .scrollTo(0, 2400);
    });
    await page.waitForTimeout(300);
    const before = await middleLine();
    await page.getByRole("button", { name: "Page view" }).click();
    await page.locator(".cm-editor.qy-pageview").waitFor();
    const lines = await settled();
    const after = await middleLine();
    assert.equal(after.text, before.text);
    assert.ok(
      Math.abs(after.top - before.top) <= 2,
      `the middle line moved from ${before.top} to ${after.top}`,
    );
    assert.ok((await page.locator(".qy-page-spacer").count()) > 0);
    // Scroll through the whole note so every line is drawn and checked.
    const height = await page.evaluate(
      () =>
        document.querySelector(".qy-editor-scroll[data-active] .cm-scroller")!
          .scrollHeight,
    );
    assertInsideSheets(lines);
    for (let top = 0; top < height; top += 700) {
      await page.evaluate((y) => {
        document
          .querySelector(".qy-editor-scroll[data-active] .cm-scroller")!
          .scrollTo(0, y);
      }, top);
      const seen = await settled();
      assertInsideSheets(seen);
      // A heading never ends a sheet: the line after it is on the same sheet.
      seen.forEach((line, i) => {
        const next = seen[i + 1];
        // Lines drawn apart (the caret's line far above the view) are no pair.
        if (!line.text.startsWith("## ") || !next) return;
        if (next.top - line.bottom > SHEET) return;
        const pitch = SHEET + GAP;
        assert.equal(
          Math.floor(next.top / pitch),
          Math.floor(line.top / pitch),
          `${line.text} is separated from its text`,
        );
      });
    }
  });

  it("moves the sheet breaks after an edit above them", async () => {
    await page.evaluate(() => {
      document
        .querySelector(".qy-editor-scroll[data-active] .cm-scroller")!
        .scrollTo(0, 0);
    });
    await settled();
    const editor = page.locator(".qy-editor-scroll[data-active] .cm-content");
    await editor.locator(".cm-line").nth(1).click();
    await page.keyboard.press("Home");
    for (let i = 0; i < 5; i++) await page.keyboard.press("Enter");
    const lines = await settled();
    assertInsideSheets(lines);
    await page.getByRole("button", { name: "Page view" }).click();
    await page.locator(".cm-editor.qy-pageview").waitFor({ state: "detached" });
    assert.equal(await page.locator(".qy-page-spacer").count(), 0);
  });
});
