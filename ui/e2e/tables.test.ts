/**
 * Tables in a real engine against the real host: the widget over pipe and
 * HTML tables, editing in cells with their keys, undo, grid copy and paste,
 * column moves, and the tables it must leave as text.
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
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

const PIPE = "| Name | Qty |\n|---|---:|\n| apple | 3 |\n| pear | 5 |";

describe("tables", { timeout: 300_000 }, () => {
  let dir: string;
  let configDir: string;
  let browser: Browser;
  let server: TestServer | undefined;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-tables-"));
    configDir = await mkdtemp(path.join(tmpdir(), "quillory-tables-config-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dir, { recursive: true, force: true });
    await rm(configDir, { recursive: true, force: true });
  });

  async function openNote(
    name: string,
    text: string,
  ): Promise<{ page: Page; file: string }> {
    const file = path.join(dir, name);
    await writeFile(file, text);
    await server?.stop();
    server = await startTestServer([], { configDir });
    const page = await openAppPage(browser, server);
    const status = await postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: file,
      target: "main",
    });
    assert.equal(status, 200);
    await page.locator(".qy-tab.active", { hasText: name }).waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    return { page, file };
  }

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

  const cell = (page: Page, r: number, c: number, table = 0) =>
    page
      .locator(".cm-table-wrap")
      .nth(table)
      .locator(`[data-table-row="${r}"][data-table-col="${c}"]`);

  it("leaves the text byte-identical when cells are only visited", async () => {
    const html =
      '<table>\n  <tbody>\n    <tr><th rowspan="2">a</th><th>b</th></tr>\n    <tr><td>c</td></tr>\n  </tbody>\n</table>';
    const text = `top\n\n|a|b|\n|:-|-:|\n|x|\n\n${html}\n\nend`;
    const { page, file } = await openNote("visit.md", text);
    await cell(page, 0, 0).click();
    for (let i = 0; i < 3; i += 1) await page.keyboard.press("Tab");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Escape");
    await cell(page, 0, 1, 1).click();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.type("!");
    await savedAs(page, file, `top\n\n|a|b|\n|:-|-:|\n|x|\n\n${html}\n!\nend`);
    await page.close();
  });

  it("rewrites only the typed row, keeps Enter and Tab rules and undoes in the editor's history", async () => {
    const { page, file } = await openNote("typing.md", `${PIPE}\n\nafter`);
    await cell(page, 1, 0).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" pie");
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple pie | 3 |\n| pear | 5 |\n\nafter",
    );
    await page.keyboard.press("Enter");
    await page.keyboard.type("x");
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple pie<br>x | 3 |\n| pear | 5 |\n\nafter",
    );
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.type("new");
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple pie<br>x | 3 |\n| pear | 5 |\n| new |  |\n\nafter",
    );
    await page.keyboard.press("Control+z");
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple pie<br>x | 3 |\n| pear | 5 |\n|  |  |\n\nafter",
    );
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await savedAs(page, file, `${PIPE}\n\nafter`);
    await page.keyboard.press("Control+y");
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple pie | 3 |\n| pear | 5 |\n\nafter",
    );
    assert.equal(await cell(page, 1, 0).textContent(), "apple pie");
    await page.close();
  });
});
