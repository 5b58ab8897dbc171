/** Opening a note file in the application page and saving it, as the browser tests do. */
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { openAppPage, postTestRoute, type TestServer } from "./server.js";

/** Opens `file` in a new page of `server`'s main window, as a later launch would; resolves once its editor shows. */
export async function openFileInApp(
  browser: Browser,
  server: TestServer,
  file: string,
): Promise<Page> {
  const page = await openAppPage(browser, server);
  const status = await postTestRoute(page, server, "emit", {
    event: "quillory:open-file",
    payload: file,
    target: "main",
  });
  assert.equal(status, 200);
  await page
    .locator(".qy-tab.active", { hasText: path.basename(file) })
    .waitFor();
  await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
  return page;
}

/** Saves with Ctrl+S and waits until the file holds `expected`. */
export async function savedAs(page: Page, file: string, expected: string) {
  await page.keyboard.press("Control+s");
  let text = "";
  for (let attempt = 0; attempt < 100; attempt += 1) {
    text = await readFile(file, "utf8");
    if (text === expected) return;
    await page.waitForTimeout(50);
  }
  assert.equal(text, expected);
}
