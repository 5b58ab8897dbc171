/**
 * The tab strip and the split view through the real host's test server:
 * reordering by drag, the rename dialog and its refusals, the new-tab menu,
 * the tab context menu, splitting into two and three panes with the
 * divider's limits, the split view after a restart, and a tab dragged out
 * to a window the host opened for it.
 */
import assert from "node:assert/strict";
import { mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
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

/** The part of the page's store these tests use. */
interface View {
  readonly tabs: {
    readonly id: string;
    readonly title: string;
    readonly format: string;
    readonly content: string;
    readonly savedContent: string;
  }[];
  readonly panes: string[];
  readonly paneSizes: number[];
  activeTab():
    { title: string; content: string; savedContent: string } | undefined;
  openPaths(paths: string[]): Promise<void>;
  newTab(format?: string): void;
  updateContent(id: string, text: string): void;
  closeTab(id: string): void;
}

describe("tab strip and split view", { timeout: 240_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server!: TestServer;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-tabs-"));
    for (const name of ["a.md", "b.md", "c.md", "d.md", "taken.md"])
      await writeFile(path.join(dir, name), `text of ${name}`);
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function openApp(options?: { configDir?: string }): Promise<Page> {
    await server?.stop();
    server = await startTestServer([], options);
    return openAppPage(browser, server);
  }

  async function until<T>(
    read: () => Promise<T>,
    expected: T,
    what: string,
  ): Promise<void> {
    let last: T | undefined;
    for (let i = 0; i < 200; i++) {
      last = await read();
      if (JSON.stringify(last) === JSON.stringify(expected)) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.deepEqual(last, expected, what);
  }

  const stripTitles = (page: Page) =>
    page.$$eval(".qy-tabstrip .qy-tab .qy-tab-title-text", (els) =>
      els.map((el) => el.textContent ?? ""),
    );
  const activeTitle = (page: Page) =>
    page.evaluate(
      () =>
        (window.quilloryStore.getState() as unknown as View).activeTab()?.title,
    );

  /** Opens the files in place of the window's empty untitled tab. */
  async function openFiles(page: Page, names: string[]) {
    await page.evaluate(
      async (paths) => {
        const store = window.quilloryStore.getState() as unknown as View;
        const empty = store.tabs.find((tab) => tab.title === "Untitled-1");
        await store.openPaths(paths);
        if (empty) store.closeTab(empty.id);
      },
      names.map((name) => path.join(dir, name)),
    );
  }

  async function tabCentre(page: Page, title: string) {
    const box = await page
      .locator(".qy-tab", { hasText: title })
      .first()
      .boundingBox();
    assert.ok(box, `${title} is laid out`);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  async function drag(
    page: Page,
    from: { x: number; y: number },
    to: { x: number; y: number },
  ) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
  }

  it("reorders by drag and treats a 3 px wobble as a click", async () => {
    const page = await openApp();
    await openFiles(page, ["a.md", "b.md", "c.md"]);
    await until(() => stripTitles(page), ["a.md", "b.md", "c.md"], "opened");

    const a = await tabCentre(page, "a.md");
    await drag(page, a, { x: a.x + 3, y: a.y });
    assert.equal(await activeTitle(page), "a.md", "the wobble activated a.md");
    assert.deepEqual(await stripTitles(page), ["a.md", "b.md", "c.md"]);

    await drag(page, a, { x: a.x + 2 * 152 + 10, y: a.y + 5 });
    await until(() => stripTitles(page), ["b.md", "c.md", "a.md"], "moved");

    // Escape in the middle of a drag puts everything back.
    const c = await tabCentre(page, "c.md");
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move(c.x - 160, c.y, { steps: 6 });
    await page.keyboard.press("Escape");
    await page.mouse.up();
    assert.deepEqual(await stripTitles(page), ["b.md", "c.md", "a.md"]);
    await page.close();
  });

  it("renames a file, refusing a name already taken on disk", async () => {
    const page = await openApp();
    await openFiles(page, ["b.md"]);
    await page.locator(".qy-tab", { hasText: "b.md" }).dblclick();
    const dialog = page.locator(".qy-dialog", { hasText: "Rename file" });
    await dialog.waitFor();
    const field = page.locator("#qy-rename-name");
    assert.equal(await field.inputValue(), "b.md");
    assert.equal(
      await field.evaluate((el: HTMLInputElement) =>
        el.value.slice(el.selectionStart ?? 0, el.selectionEnd ?? 0),
      ),
      "b",
    );
    assert.equal(
      await page.locator('label[for="qy-rename-name"]').textContent(),
      "File name",
    );

    await field.fill("taken.md");
    await page.keyboard.press("Enter");
    const error = page.locator("#qy-rename-error[role=alert]");
    await error.waitFor();
    assert.ok((await error.textContent())?.length, "the refusal says why");
    assert.equal(
      await readFile(path.join(dir, "taken.md"), "utf8"),
      "text of taken.md",
    );
    assert.equal(
      await readFile(path.join(dir, "b.md"), "utf8"),
      "text of b.md",
    );

    await field.fill("renamed.md");
    await page.getByRole("button", { name: "Rename" }).click();
    await dialog.waitFor({ state: "detached" });
    await until(() => stripTitles(page), ["renamed.md"], "the tab follows");
    assert.ok((await readdir(dir)).includes("renamed.md"));
    await page.close();
  });

  it("creates tabs from the new-tab menu by digit and Shift+click", async () => {
    const page = await openApp();
    await page.locator(".qy-tab-new").click();
    const menu = page.locator(".qy-new-tab-menu");
    await menu.waitFor();
    assert.deepEqual(
      await menu
        .locator(":scope > * [role=menuitem], [role=menuitem]")
        .evaluateAll((rows) =>
          rows
            .slice(0, 5)
            .map((row) => [
              row.querySelector(".qy-menu-label")?.textContent,
              row.querySelector(".qy-menu-key")?.textContent,
            ]),
        ),
      [
        ["Markdown (.md)", "1"],
        ["Text (.txt)", "2"],
        ["Canvas (.pdf)", "3"],
        ["PDF Builder", "4"],
        ["Code File", ""],
      ],
    );
    await page.keyboard.press("2");
    await until(
      () =>
        page.evaluate(() =>
          (window.quilloryStore.getState() as unknown as View).tabs.map(
            (tab) => tab.format,
          ),
        ),
      ["md", "txt"],
      "2 made a text tab",
    );
    await page.locator(".qy-tab-new").click({ modifiers: ["Shift"] });
    await until(
      () =>
        page.evaluate(() =>
          (window.quilloryStore.getState() as unknown as View).tabs.map(
            (tab) => tab.format,
          ),
        ),
      ["md", "txt", "md"],
      "Shift+click made a Markdown tab",
    );
    assert.equal(await menu.count(), 0, "Shift+click opened no menu");
    await page.close();
  });

  /** The tab context menu's items with whether each is enabled. */
  async function contextItems(page: Page, title: string) {
    await page
      .locator(".qy-tab", { hasText: title })
      .click({ button: "right" });
    const menu = page.locator(".qy-tab-menu");
    await menu.waitFor();
    const items = await menu
      .locator("[role=menuitem]")
      .evaluateAll((els) =>
        els.map((el) => [
          (el.querySelector(".qy-menu-label") ?? el).textContent?.trim() ?? "",
          el.getAttribute("aria-disabled") !== "true",
        ]),
      );
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    return Object.fromEntries(items) as Record<string, boolean>;
  }

  it("enables the context menu's items by the tab's place and file", async () => {
    const page = await openApp();
    await openFiles(page, ["a.md"]);
    await page.evaluate(() =>
      (window.quilloryStore.getState() as unknown as View).newTab("md"),
    );
    await until(() => stripTitles(page), ["a.md", "Untitled-1"], "two tabs");
    assert.deepEqual(await contextItems(page, "a.md"), {
      "Split Tab with Current Tab": true,
      "Move Left": false,
      "Move Right": true,
      "Copy Path": true,
      "Show in Folder": true,
      "Close Tab": true,
    });
    assert.deepEqual(await contextItems(page, "Untitled-1"), {
      "New Split Tab": true,
      "Move Left": true,
      "Move Right": false,
      "Copy Path": false,
      "Show in Folder": false,
      "Close Tab": true,
    });
    await page.close();
  });

  it("splits into two and three panes, keeps the divider's limits and restores the split", async () => {
    const configDir = await mkdtemp(path.join(tmpdir(), "quillory-split-"));
    try {
      let page = await openApp({ configDir });
      await openFiles(page, ["a.md", "c.md", "d.md", "taken.md"]);
      await page.locator(".qy-tab", { hasText: "c.md" }).click();
      for (const title of ["a.md", "d.md"]) {
        await page
          .locator(".qy-tab", { hasText: title })
          .click({ button: "right" });
        await page
          .getByRole("menuitem", { name: "Split Tab with Current Tab" })
          .click();
      }
      await until(() => page.locator(".qy-pane").count(), 3, "three panes");
      assert.equal(
        await page
          .locator(".qy-tab-group[role=group][aria-label='Split view']")
          .getAttribute("data-count"),
        "3",
      );
      const items = await contextItems(page, "taken.md");
      assert.equal(
        items["Split Tab with Current Tab"],
        false,
        "no fourth pane",
      );

      // The first divider dragged far left stops with the first pane at 260 px.
      const divider = await page
        .locator(".qy-pane-divider")
        .first()
        .boundingBox();
      assert.ok(divider);
      await drag(
        page,
        { x: divider.x + divider.width / 2, y: divider.y + 100 },
        { x: 0, y: divider.y + 100 },
      );
      const widths = await page.$$eval(".qy-pane", (panes) =>
        panes.map((pane) => Math.round(pane.getBoundingClientRect().width)),
      );
      assert.ok(Math.abs(widths[0]! - 260) <= 1, `first pane ${widths[0]} px`);
      const stored = await page.evaluate(
        () => (window.quilloryStore.getState() as unknown as View).paneSizes,
      );
      assert.equal(stored.length, 3);

      // Close the middle pane: two remain.
      await page
        .locator(".qy-pane")
        .nth(1)
        .click({ position: { x: 200, y: 200 } });
      await page.getByRole("button", { name: "Close pane" }).click();
      await until(() => page.locator(".qy-pane").count(), 2, "two panes");
      const panes = await page.evaluate(() => {
        const state = window.quilloryStore.getState() as unknown as View;
        return state.panes.map(
          (id) => state.tabs.find((tab) => tab.id === id)?.title,
        );
      });

      // Written to the session, and back after a restart.
      await until(
        async () => {
          try {
            const session = JSON.parse(
              await readFile(path.join(configDir, "session.json"), "utf8"),
            );
            return (session.panes ?? []).length;
          } catch {
            return 0;
          }
        },
        2,
        "the session holds the panes",
      );
      await page.close();
      page = await openApp({ configDir });
      await until(
        () =>
          page.evaluate(() => {
            const state = window.quilloryStore.getState() as unknown as View;
            return state.panes.map(
              (id) => state.tabs.find((tab) => tab.id === id)?.title,
            );
          }),
        panes,
        "the split came back",
      );
      await until(() => page.locator(".qy-pane").count(), 2, "two panes shown");
      await page.close();
    } finally {
      await rm(configDir, { recursive: true, force: true });
    }
  });

  it("hands a dragged-out tab to the window the host opens for it, text and all", async () => {
    // The only tab: no split is offered over the document area, so it leaves.
    const page = await openApp();
    await openFiles(page, ["c.md"]);
    await page.evaluate(() => {
      const state = window.quilloryStore.getState() as unknown as View;
      const tab = state.tabs.find((t) => t.title === "c.md")!;
      state.updateContent(tab.id, "unsaved words");
    });
    // The pointer lies on the desktop, away from every window's strip.
    await postTestRoute(page, server, "screen", {
      pointer: { x: 2000, y: 900 },
      sites: [
        {
          window: "main",
          left: 0,
          top: 0,
          right: 1280,
          bandBottom: 40,
          clientLeft: 0,
        },
      ],
    });
    const c = await tabCentre(page, "c.md");
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move(c.x + 20, c.y + 300, { steps: 6 });
    const ghost = () =>
      page.evaluate(
        async (token) =>
          (await (
            await fetch("/__test/ghost", {
              method: "POST",
              headers: { "X-Quillory-Token": token },
            })
          ).json()) as string | null,
        server.token,
      );
    let shown: string | null = null;
    for (let i = 0; i < 100 && shown === null; i++) {
      shown = await ghost();
      if (shown === null) await new Promise((r) => setTimeout(r, 50));
    }
    const query = new URLSearchParams(shown ?? "");
    assert.deepEqual([query.get("title"), query.get("dirty")], ["c.md", "1"]);
    await page.mouse.up();
    await until(
      () => stripTitles(page),
      ["Untitled-1"],
      "the tab left this window, which keeps an empty tab",
    );

    const second = await browser.newPage();
    const ready = second.waitForResponse(
      (response) => new URL(response.url()).pathname === "/__ipc/window_ready",
      { timeout: 90_000 },
    );
    await second.goto(
      `${server.origin}index.html?window=win-0#token=${server.token}`,
    );
    await ready;
    await until(
      () =>
        second.evaluate(() => {
          const tab = (
            window.quilloryStore.getState() as unknown as View
          ).activeTab();
          return [tab?.title, tab?.content, tab?.savedContent];
        }),
      ["c.md", "unsaved words", "text of c.md"],
      "the new window has the tab with its unsaved text",
    );
    assert.equal(await ghost(), null, "the drop ended the ghost");
    await second.close();
    await page.close();
  });
});
