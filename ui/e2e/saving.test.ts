/**
 * Saving, renaming, autosave and the session through the real host and real
 * files: the store is driven the way the editor and the menus drive it, and
 * what reaches the disk is read back from the disk. Restarts end the host
 * process (after a window close, or with SIGKILL) and start a new one on the
 * same configuration folder.
 */
import assert from "node:assert/strict";
import {
  mkdtemp,
  readdir,
  readFile,
  rm,
  unlink,
  writeFile,
} from "node:fs/promises";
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

const GUARD =
  "The original file is missing or was replaced. Open its new path or use Save As to preserve this buffer.";

interface Tab {
  readonly id: string;
  readonly path: string | null;
  readonly title: string;
  readonly content: string;
  readonly savedContent: string;
  readonly missing?: boolean;
}

/** The part of the page's store these tests use. */
interface StoreView {
  readonly tabs: Tab[];
  readonly activeId: string | null;
  readonly settings: {
    readonly fontSize: number;
    readonly restoreSession: boolean;
  };
  openPaths(paths: string[]): Promise<void>;
  updateContent(id: string, text: string): void;
  newTab(): void;
  setActive(id: string): void;
  setSettings(patch: Record<string, unknown>): void;
  saveTab(id: string): Promise<void>;
  saveTabAs(id: string): Promise<void>;
  renameTab(id: string, name: string): Promise<void>;
}

declare global {
  interface Window {
    quilloryStore: { getState(): StoreView };
    sent: { command: string; body: unknown }[];
  }
}

describe("saving and the session", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  const servers: TestServer[] = [];

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-save-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    for (const server of servers) await server.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function start(configDir?: string): Promise<TestServer> {
    const server = await startTestServer([], configDir ? { configDir } : {});
    servers.push(server);
    return server;
  }

  async function openApp(server: TestServer, clock = false): Promise<Page> {
    const page = await browser.newPage();
    if (clock) await page.clock.install();
    // Records every host command the page sends, with its JSON arguments.
    await page.addInitScript(() => {
      window.sent = [];
      const original = window.fetch.bind(window);
      window.fetch = (input, init) => {
        const url = String(input);
        if (url.startsWith("/__ipc/")) {
          let body: unknown = null;
          if (typeof init?.body === "string") body = JSON.parse(init.body);
          else if (init?.body instanceof Uint8Array) {
            const size = new DataView(init.body.buffer).getUint32(0, true);
            body = JSON.parse(
              new TextDecoder().decode(init.body.subarray(4, 4 + size)),
            );
          }
          window.sent.push({ command: url.slice(7), body });
        }
        return original(input, init);
      };
    });
    await loadAppPage(page, server);
    return page;
  }

  async function writesTo(page: Page, file: string): Promise<number> {
    return page.evaluate(
      (file) =>
        window.sent.filter(
          (entry) =>
            entry.command === "write_text" &&
            (entry.body as { path?: string }).path === file,
        ).length,
      file,
    );
  }

  /** The [title, text] of the message the page shows, dismissed with its OK button. */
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

  const tabs = (page: Page) =>
    page.evaluate(() => window.quilloryStore.getState().tabs);

  async function openFile(page: Page, file: string): Promise<string> {
    await page.evaluate(
      (file) => window.quilloryStore.getState().openPaths([file]),
      file,
    );
    return (await page.evaluate(
      () => window.quilloryStore.getState().activeId,
    )) as string;
  }

  const type = (page: Page, id: string, text: string) =>
    page.evaluate(
      ([id, text]) => window.quilloryStore.getState().updateContent(id, text),
      [id, text] as const,
    );

  async function answerDialogs(
    page: Page,
    server: TestServer,
    answers: unknown[],
  ) {
    const status = await postTestRoute(page, server, "dialog-answers", answers);
    assert.equal(status, 200);
  }

  const fileText = (file: string) => readFile(file, "utf8").catch(() => null);

  /** Polls the disk until `check` holds for the file's text; the suite's timeout bounds it. */
  async function untilFile(
    file: string,
    check: (text: string | null) => boolean,
  ) {
    while (!check(await fileText(file)))
      await new Promise((resolve) => setTimeout(resolve, 50));
  }

  /** Waits until one of the session's texts files holds `text`. */
  async function untilSessionHolds(configDir: string, text: string) {
    const folder = path.join(configDir, "session-texts");
    for (;;) {
      const names = await readdir(folder).catch(() => [] as string[]);
      for (const name of names)
        if ((await fileText(path.join(folder, name)))?.includes(text)) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  it("writes once for Ctrl+S pressed twice and records the saved state", async () => {
    const server = await start();
    const file = path.join(dir, "twice.md");
    await writeFile(file, "old");
    const page = await openApp(server);
    const id = await openFile(page, file);
    await type(page, id, "new text");
    await page.keyboard.press("Control+s");
    await page.keyboard.press("Control+s");
    await page.waitForFunction(() =>
      window.quilloryStore
        .getState()
        .tabs.every((tab) => tab.content === tab.savedContent),
    );
    assert.equal(await fileText(file), "new text");
    assert.equal(await writesTo(page, file), 1);
    await page.close();
  });

  it("refuses to save over a deleted file until Save As puts it elsewhere", async () => {
    const server = await start();
    const file = path.join(dir, "deleted.md");
    const elsewhere = path.join(dir, "rescued.md");
    await writeFile(file, "old");
    const page = await openApp(server);
    const id = await openFile(page, file);
    await type(page, id, "keep me");
    await unlink(file);
    await page.evaluate(
      (id) => window.quilloryStore.getState().saveTab(id),
      id,
    );
    assert.deepEqual(await dismissMessage(page), ["Could not save", GUARD]);
    assert.equal(await fileText(file), null);
    assert.equal(
      (await tabs(page)).find((tab) => tab.id === id)?.missing,
      true,
    );

    await answerDialogs(page, server, [elsewhere]);
    await page.evaluate(
      (id) => window.quilloryStore.getState().saveTabAs(id),
      id,
    );
    assert.equal(await fileText(elsewhere), "keep me");
    assert.deepEqual(
      (await tabs(page))
        .filter((tab) => tab.id === id)
        .map(({ path, title, missing, savedContent }) => ({
          path,
          title,
          missing,
          savedContent,
        })),
      [
        {
          path: elsewhere,
          title: "rescued.md",
          missing: false,
          savedContent: "keep me",
        },
      ],
    );
    await page.close();
  });

  it("refuses Save As onto a file another tab holds, and renames by the rules", async () => {
    const server = await start();
    const held = path.join(dir, "held.md");
    const mine = path.join(dir, "mine.md");
    await writeFile(held, "held");
    await writeFile(mine, "mine");
    const page = await openApp(server);
    await openFile(page, held);
    const id = await openFile(page, mine);
    await type(page, id, "changed");
    await answerDialogs(page, server, [held]);
    await page.evaluate(
      (id) => window.quilloryStore.getState().saveTabAs(id),
      id,
    );
    assert.deepEqual(await dismissMessage(page), [
      "Could not save as",
      "That file is already open in another tab.",
    ]);
    assert.equal(await fileText(held), "held");

    const rename = (name: string) =>
      page.evaluate(
        ([id, name]) =>
          window.quilloryStore
            .getState()
            .renameTab(id, name)
            .then(
              () => "ok",
              (error: unknown) =>
                String(error instanceof Error ? error.message : error),
            ),
        [id, name] as const,
      );
    assert.equal(
      await rename("trailing."),
      "Enter a valid file name without folders, or a trailing space or period.",
    );
    assert.equal(
      await rename("held.md"),
      "That file is already open in another tab.",
    );
    assert.equal(await rename("renamed"), "ok");
    assert.equal(await fileText(path.join(dir, "renamed.md")), "mine");
    assert.equal(await fileText(mine), null);
    assert.equal(
      (await tabs(page)).find((tab) => tab.id === id)?.title,
      "renamed.md",
    );
    await page.close();
  });

  it("autosaves a dirty saved tab each minute and never an untitled one", async () => {
    const server = await start();
    const file = path.join(dir, "auto.md");
    await writeFile(file, "old");
    const page = await openApp(server, true);
    await page.evaluate(() =>
      window.quilloryStore.getState().setSettings({ autosaveMinutes: 1 }),
    );
    const untitled = (await tabs(page))[0]!.id;
    await type(page, untitled, "never written");
    const id = await openFile(page, file);
    await type(page, id, "autosaved");
    await page.clock.runFor(61_000);
    await untilFile(file, (text) => text === "autosaved");
    const written = await page.evaluate(() =>
      window.sent
        .filter((entry) => entry.command === "write_text")
        .map((entry) => (entry.body as { path: string }).path),
    );
    assert.deepEqual(
      written.filter((target) => !target.endsWith("session.json")),
      [file],
    );
    await page.close();
  });

  /** Two tabs typed into, a setting changed, the untitled tab left active. */
  async function fillWindow(page: Page, file: string): Promise<void> {
    const untitled = (await tabs(page))[0]!.id;
    await type(page, untitled, "unsaved draft");
    const saved = await openFile(page, file);
    await type(page, saved, "edited, not saved");
    await page.evaluate((id) => {
      const store = window.quilloryStore.getState();
      store.setSettings({ fontSize: 19 });
      store.setActive(id);
    }, untitled);
  }

  async function closeWindow(page: Page, server: TestServer) {
    const status = await postTestRoute(page, server, "emit", {
      event: "quillory:close-requested",
      payload: null,
      target: "main",
    });
    assert.equal(status, 200);
  }

  async function restored(configDir: string) {
    const server = await start(configDir);
    const page = await openApp(server);
    const state = await page.evaluate(() => {
      const { tabs, activeId, settings } = window.quilloryStore.getState();
      return {
        tabs: tabs.map(({ title, content, savedContent }) => [
          title,
          content,
          content !== savedContent,
        ]),
        active: tabs.find((tab) => tab.id === activeId)?.title,
        fontSize: settings.fontSize,
      };
    });
    await page.close();
    await server.stop();
    return state;
  }

  const EXPECTED = {
    tabs: [
      ["Untitled-1", "unsaved draft", true],
      ["kept.md", "edited, not saved", true],
    ],
    active: "Untitled-1",
    fontSize: 19,
  };

  it("brings texts, dirty states, the active tab and settings back after closing the window", async () => {
    const file = path.join(dir, "kept.md");
    await writeFile(file, "on disk");
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await start(configDir);
    const page = await openApp(first);
    await fillWindow(page, file);
    await closeWindow(page, first);
    await untilSessionHolds(configDir, "edited, not saved");
    await page.waitForFunction(() =>
      window.sent.some((entry) => entry.command === "window_destroy"),
    );
    await page.close();
    await first.stop();
    assert.deepEqual(await restored(configDir), EXPECTED);
  });

  it("brings the same back after SIGKILL once the session writer has run", async () => {
    const file = path.join(dir, "kept.md");
    await writeFile(file, "on disk");
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await start(configDir);
    const page = await openApp(first);
    await fillWindow(page, file);
    await untilFile(
      path.join(configDir, "session.json"),
      (text) => text?.includes('"fontSize":19') === true,
    );
    await first.kill();
    await page.close();
    assert.deepEqual(await restored(configDir), EXPECTED);
  });

  it("keeps only the settings when restoring the session is off", async () => {
    const file = path.join(dir, "kept.md");
    await writeFile(file, "on disk");
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await start(configDir);
    const page = await openApp(first);
    await fillWindow(page, file);
    await page.evaluate(() =>
      window.quilloryStore.getState().setSettings({ restoreSession: false }),
    );
    // Unsaved changes would be lost, so the window asks; the answer closes it.
    await closeWindow(page, first);
    const question = page.getByRole("dialog", { name: "Close window?" });
    await question
      .getByRole("button", { name: "Close Without Saving" })
      .click();
    await page.waitForFunction(() =>
      window.sent.some((entry) => entry.command === "window_destroy"),
    );
    await page.close();
    await first.stop();
    assert.deepEqual(await restored(configDir), {
      tabs: [["Untitled-1", "", false]],
      active: "Untitled-1",
      fontSize: 19,
    });
  });

  it("starts cleanly from a torn session file and keeps it aside", async () => {
    const configDir = await mkdtemp(path.join(dir, "config-"));
    await writeFile(
      path.join(configDir, "session.json"),
      '{"tabs":[{"id":"t1","content":"half a',
    );
    const server = await start(configDir);
    const page = await openApp(server);
    assert.deepEqual(
      (await tabs(page)).map((tab) => tab.title),
      ["Untitled-1"],
    );
    await type(page, (await tabs(page))[0]!.id, "after the tear");
    await untilSessionHolds(configDir, "after the tear");
    const aside = (await readdir(configDir)).filter((name) =>
      name.startsWith("session.unreadable-"),
    );
    assert.equal(aside.length, 1);
    assert.equal(
      await fileText(path.join(configDir, aside[0]!)),
      '{"tabs":[{"id":"t1","content":"half a',
    );
    await page.close();
  });
});
