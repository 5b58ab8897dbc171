/**
 * Pastes in a real engine against the real host: rich HTML becomes
 * Markdown, a paste inside a fenced block stays plain, and a hostile paste
 * runs nothing and leaves none of its elements in the page.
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

const PNG = "data:image/png;base64,iVBORw0KGgo=";

describe("pasting into a note", { timeout: 240_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-paste-"));
    browser = await launchBrowser();
    server = await startTestServer();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function openNote(
    name: string,
    text: string,
  ): Promise<{ page: Page; file: string }> {
    const file = path.join(dir, name);
    await writeFile(file, text);
    const page = await openFileInApp(browser, server, file);
    return { page, file };
  }

  /** Pastes as the system would: a paste event carrying HTML and plain text. */
  function paste(page: Page, html: string, plain: string) {
    return page.evaluate(
      ([html, plain]) => {
        const data = new DataTransfer();
        data.setData("text/html", html!);
        data.setData("text/plain", plain!);
        document
          .querySelector(".qy-editor-scroll[data-active] .cm-content")!
          .dispatchEvent(
            new ClipboardEvent("paste", {
              clipboardData: data,
              bubbles: true,
              cancelable: true,
            }),
          );
      },
      [html, plain],
    );
  }

  it("turns rich HTML with a table and an image into Markdown", async () => {
    const { page, file } = await openNote("rich.md", "");
    await page.locator(".cm-content").click();
    await paste(
      page,
      "<meta charset='utf-8'><h1>Title</h1><p>Some <b>bold</b> and " +
        "<span style='font-style:italic'>slanted</span> text, f(*args)</p>" +
        "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>" +
        `<p><img alt="dot" src="${PNG}"> <a href="https://e.com/x y">site</a></p>`,
      "Title Some bold and slanted text",
    );
    await savedAs(
      page,
      file,
      "# Title\n\nSome **bold** and *slanted* text, f(\\*args)\n\n" +
        "| A | B |\n|---|---|\n| 1 | 2 |\n\n" +
        `![dot](${PNG}) [site](https://e.com/x%20y)`,
    );
    await page.close();
  });

  it("converts a large page in steps and puts all of it where the paste was made", async () => {
    const { page, file } = await openNote("large.md", "before\n\nafter");
    await page.locator(".cm-line", { hasText: "before" }).click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    const count = 1500;
    const items = Array.from({ length: count }, (_, i) => i);
    const html = `<div class="article">${items
      .map((i) => `<p>Paragraph ${i} with <b>bold</b> words</p>`)
      .join("\n")}</div>`;
    assert.ok(html.length > 64 * 1024, "large enough to be converted in steps");
    await paste(page, html, "plain");
    await page
      .locator(".cm-line", { hasText: `Paragraph ${count - 1} with` })
      .waitFor({ timeout: 60_000 });
    const markdown = items
      .map((i) => `Paragraph ${i} with **bold** words`)
      .join("\n\n");
    await savedAs(page, file, `before\n${markdown}\n\nafter`);
    await page.close();
  });

  it("pastes plain text inside a fenced block", async () => {
    const { page, file } = await openNote("fence.md", "```\nfirst\n```\n");
    await page.locator(".cm-line", { hasText: "first" }).click();
    await page.keyboard.press("End");
    await paste(page, "<pre>```\n<b>x</b></pre>", " and *more*");
    await savedAs(page, file, "```\nfirst and *more*\n```\n");
    await page.close();
  });

  it("runs nothing from a hostile paste and leaves none of its elements", async () => {
    const { page, file } = await openNote("hostile.md", "");
    const faults: string[] = [];
    page.on("pageerror", (error) => faults.push(error.message));
    await page.locator(".cm-content").click();
    await paste(
      page,
      '<img src=x onerror="window.__ran=1">' +
        "<svg><script>window.__ran=2</script></svg>" +
        '<iframe srcdoc="<script>parent.__ran=3</script>"></iframe>' +
        '<a href="javascript:window.__ran=4">bad</a>' +
        '<a href=" JaVaScRiPt:x">worse</a>',
      "",
    );
    await savedAs(page, file, "![](x)[bad]()[worse]()");
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => "__ran" in window), false);
    assert.equal(
      await page.locator("iframe, .cm-content script, svg script").count(),
      0,
    );
    assert.equal(await page.locator("img[onerror]").count(), 0);
    assert.deepEqual(faults, []);
    await page.close();
  });
});
