/**
 * The page's dialogs through the real host: keys typed in a dialog never
 * reach the document behind it, and files the user chose in the Open dialog
 * or dropped on the window say why they cannot open.
 */
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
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

declare global {
  interface Window {
    /** The host commands the page sent, in order. */
    commands: string[];
  }
}

describe("dialogs", { timeout: 180_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer | undefined;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-dialogs-"));
    await mkdir(path.join(dir, "folder.md"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** A window on a host of its own, recording the commands its page sends. */
  async function openApp(): Promise<Page> {
    await server?.stop();
    server = await startTestServer();
    const page = await browser.newPage();
    await page.addInitScript(() => {
      window.commands = [];
      const original = window.fetch.bind(window);
      window.fetch = (input, init) => {
        const url = typeof input === "string" ? input : String(input);
        if (url.startsWith("/__ipc/")) window.commands.push(url.slice(7));
        return original(input, init);
      };
    });
    await loadAppPage(page, server);
    return page;
  }

  async function testRoute(page: Page, route: string, body: unknown) {
    assert.equal(await postTestRoute(page, server!, route, body), 200);
  }

  /** The shown message's title and text, dismissed with its OK button. */
  async function dismissMessage(page: Page): Promise<[string, string]> {
    const dialog = page.locator(".qy-message");
    const shown: [string, string] = [
      await dialog.locator("h2").innerText(),
      await dialog.locator("p").innerText(),
    ];
    await dialog.getByRole("button", { name: "OK" }).click();
    await dialog.waitFor({ state: "detached" });
    return shown;
  }

  const focusedName = (page: Page) =>
    page.evaluate(() => {
      const focused = document.activeElement;
      return focused instanceof HTMLInputElement
        ? (focused.labels?.[0]?.textContent ?? "")
        : (focused?.textContent ?? "");
    });

  it("keeps Ctrl+S, Ctrl+W and digits typed in its field from the document, and cycles Tab", async () => {
    const file = path.join(dir, "note.md");
    await writeFile(file, "text");
    const page = await openApp();
    await testRoute(page, "emit", {
      event: "quillory:open-file",
      payload: file,
      target: "main",
    });
    const editor = page.locator(".qy-editor-scroll[data-active] .cm-content");
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("!");

    await page.keyboard.press("Control+g");
    const dialog = page.getByRole("dialog", { name: "Go to line" });
    const field = dialog.getByLabel("Line number (1 to 1)");
    await page.keyboard.type("12");
    const sent = await page.evaluate(() => window.commands.length);
    await page.keyboard.press("Control+s");
    await page.keyboard.press("Control+w");
    // A save would have written the file at once.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(
      await page
        .evaluate((from) => window.commands.slice(from), sent)
        .then((commands) =>
          commands.filter((command) => command === "write_text"),
        ),
      [],
    );
    assert.equal(await readFile(file, "utf8"), "text");
    assert.equal(await field.inputValue(), "12");
    assert.deepEqual(
      await page.evaluate(() =>
        (
          window as unknown as {
            quilloryStore: {
              getState(): { tabs: { title: string; content: string }[] };
            };
          }
        ).quilloryStore
          .getState()
          .tabs.map((tab) => [tab.title, tab.content]),
      ),
      [
        ["Untitled-1", ""],
        ["note.md", "text!"],
      ],
    );

    const stops: string[] = [];
    for (const key of ["Tab", "Tab", "Tab", "Shift+Tab"]) {
      await page.keyboard.press(key);
      stops.push(await focusedName(page));
    }
    assert.deepEqual(stops, ["Go", "Cancel", "Line number (1 to 1)", "Cancel"]);

    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    // Focus is back in the document, where the keys work again.
    await page.keyboard.type("?");
    await page.keyboard.press("Control+s");
    for (let attempt = 0; (await readFile(file, "utf8")) !== "text!?";)
      if (++attempt > 100) assert.fail("Ctrl+S did not save after the dialog");
      else await new Promise((resolve) => setTimeout(resolve, 50));
    await page.close();
  });

  it("says why a file chosen in the Open dialog or dropped on the window cannot open", async () => {
    const missing = path.join(dir, "missing.md");
    const folder = path.join(dir, "folder.md");
    const good = path.join(dir, "good.md");
    await writeFile(good, "good");
    const page = await openApp();

    await testRoute(page, "dialog-answers", [[missing, good]]);
    await page.keyboard.press("Control+o");
    assert.deepEqual(await dismissMessage(page), [
      "Could not open",
      `Failed to read ${missing}: No such file or directory (os error 2)`,
    ]);
    await page.locator(".qy-tab.active", { hasText: "good.md" }).waitFor();

    await testRoute(page, "emit", {
      event: "quillory:drag-drop",
      payload: { paths: [folder], x: 200, y: 200 },
      target: "main",
    });
    assert.deepEqual(await dismissMessage(page), [
      "Could not open",
      `Failed to read ${folder}: Is a directory (os error 21)`,
    ]);
    await page.close();
  });
});
