/**
 * The menus through the real host's test server: the menus bar per kind of
 * tab, the pop-up menu's digits, hover intent and keys, Open Recent, the
 * editor's right-click menu, custom shortcut keys, keys typed in a dialog,
 * Ctrl+0 against the zoom, Format > Image… and the editing ribbon.
 */
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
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

/** The parts of the page's store these tests read and drive. */
interface StoreView {
  getState(): {
    tabs: {
      id: string;
      format: string;
      content: string;
      path: string | null;
    }[];
    activeId: string | null;
    settings: { zoom: number; recentFiles: string[] };
    ui: { statusBarOn: boolean; ribbonCollapsed: boolean };
    newTab(format?: string, lang?: string): void;
    newPdfBuilderTab(): void;
    setSettings(patch: Record<string, unknown>): void;
  };
  setState(patch: Record<string, unknown>): void;
}

/** The page's window, which hands its store to tests. */
interface StoreWindow {
  quilloryStore: StoreView;
}

describe("menus", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer | undefined;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-menus-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** A window on a fresh host, so no session of an earlier test comes back. */
  async function openApp(): Promise<Page> {
    await server?.stop();
    server = await startTestServer();
    const page = await openAppPage(browser, server);
    await page.setViewportSize({ width: 1100, height: 720 });
    return page;
  }

  /** Records the host commands the page sends, with their arguments. */
  function recordCommands(page: Page): { name: string; body: string }[] {
    const sent: { name: string; body: string }[] = [];
    page.on("request", (request) => {
      const { pathname } = new URL(request.url());
      if (pathname.startsWith("/__ipc/"))
        sent.push({
          name: pathname.slice("/__ipc/".length),
          body: request.postData() ?? "",
        });
    });
    return sent;
  }

  const titles = (page: Page) =>
    page.locator(".qy-menus .qy-menu-top").allTextContents();

  /** One line per row of a menu level: "-", "!" for disabled, "|key". */
  function rowsOf(page: Page, depth = 0): Promise<string[]> {
    return page.evaluate((level) => {
      const panel = document.querySelector(`.qy-menu[data-depth="${level}"]`);
      const rows = panel?.querySelectorAll(
        ":scope > .qy-menu-item, :scope > .qy-menu-sep",
      );
      return [...(rows ?? [])].map((row) => {
        if (row.classList.contains("qy-menu-sep")) return "-";
        const label = row.querySelector(".qy-menu-label")?.textContent ?? "";
        const key = row.querySelector(".qy-menu-key")?.textContent ?? "";
        const off = row.getAttribute("aria-disabled") === "true" ? "!" : "";
        return `${off}${label}${key ? `|${key}` : ""}`;
      });
    }, depth);
  }

  const menuOpen = (page: Page, depth: number) =>
    page.locator(`.qy-menu[data-depth="${depth}"]:not(.qy-closing)`);

  async function openMenu(page: Page, title: string) {
    await page.locator(`.qy-menu-top[data-title="${title}"]`).click();
    await menuOpen(page, 0).waitFor();
  }

  async function typeInEditor(page: Page, text: string) {
    await page.locator(".cm-content").click();
    await page.keyboard.type(text);
  }

  const content = (page: Page) =>
    page.evaluate(() => {
      const { tabs, activeId } = (
        window as unknown as StoreWindow
      ).quilloryStore.getState();
      return tabs.find((tab) => tab.id === activeId)?.content ?? null;
    });

  async function until(
    page: Page,
    check: () => Promise<boolean>,
    what: string,
  ) {
    for (let i = 0; i < 100; i++) {
      if (await check()) return;
      await page.waitForTimeout(50);
    }
    assert.fail(what);
  }

  it("shows the menus of the active tab's kind, and the File menu of each without gaps", async () => {
    const page = await openApp();
    assert.deepEqual(await titles(page), [
      "File",
      "Edit",
      "Paragraph",
      "Format",
      "View",
      "Help",
    ]);
    await openMenu(page, "File");
    assert.deepEqual(await rowsOf(page), [
      "New|Ctrl+N",
      "New Window|Ctrl+Shift+N",
      "-",
      "New PDF Build…",
      "Open…|Ctrl+O",
      "Open Folder…",
      "Open Recent",
      "-",
      "Save|Ctrl+S",
      "Save As…|Ctrl+Shift+S",
      "-",
      "Export As",
      "Print…|Alt+Shift+P",
      "-",
      "Settings|Ctrl+,",
      "Close|Ctrl+W",
    ]);
    assert.equal((await page.locator(".qy-menu svg").count()) >= 2, true);
    await page.keyboard.press("Escape");

    await page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore
        .getState()
        .newTab("code", "python"),
    );
    assert.deepEqual(await titles(page), [
      "File",
      "Edit",
      "Code",
      "View",
      "Help",
    ]);
    await openMenu(page, "File");
    assert.deepEqual(await rowsOf(page), [
      "New|Ctrl+N",
      "New Window|Ctrl+Shift+N",
      "-",
      "New PDF Build…",
      "Open…|Ctrl+O",
      "Open Folder…",
      "Open Recent",
      "-",
      "Save|Ctrl+S",
      "Save As…|Ctrl+Shift+S",
      "-",
      "Settings|Ctrl+,",
      "Close|Ctrl+W",
    ]);
    // Moving over another title while a menu is open switches to it.
    await page.locator('.qy-menu-top[data-title="Code"]').hover();
    await until(
      page,
      async () => (await rowsOf(page))[0] === "Language",
      "Code menu shown",
    );
    await page.keyboard.press("Escape");

    await page.evaluate(() => {
      const store = (window as unknown as StoreWindow).quilloryStore;
      const { tabs } = store.getState();
      const canvas = { ...tabs[0], id: "canvas-1", format: "canvas" };
      store.setState({ tabs: [...tabs, canvas], activeId: "canvas-1" });
    });
    assert.deepEqual(await titles(page), ["File", "Edit", "View", "Help"]);
    await page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore
        .getState()
        .newPdfBuilderTab(),
    );
    assert.deepEqual(await titles(page), ["File", "Edit", "Help"]);
    await openMenu(page, "Edit");
    assert.deepEqual(await rowsOf(page), ["!Undo|Ctrl+Z", "!Redo|Ctrl+Y"]);
    await page.close();
  });

  it("runs the item of a digit in the open submenu, and takes no digits at the top level", async () => {
    const page = await openApp();
    await typeInEditor(page, "hello");
    await openMenu(page, "Paragraph");
    await page.keyboard.press("1");
    assert.equal(await content(page), "hello");
    await page
      .getByRole("menuitem", { name: "Heading", exact: true })
      .first()
      .hover();
    await menuOpen(page, 1).waitFor();
    assert.deepEqual((await rowsOf(page, 1)).slice(0, 2), [
      "Title|Ctrl+1",
      "Subtitle|Ctrl+2",
    ]);
    await page.keyboard.press("3");
    await until(
      page,
      async () => (await content(page)) === "### hello",
      "heading 3",
    );
    await menuOpen(page, 0).waitFor({ state: "detached" });
    await page.close();
  });

  it("keeps a submenu open while the pointer crosses other rows towards it", async () => {
    const page = await openApp();
    const recent = Array.from({ length: 10 }, (_, i) =>
      path.join(dir, `n${i}.md`),
    );
    await page.evaluate((files) => {
      const { setSettings } = (
        window as unknown as StoreWindow
      ).quilloryStore.getState();
      setSettings({ recentFiles: files });
    }, recent);
    await openMenu(page, "File");
    const row = page.getByRole("menuitem", { name: "Open Recent" });
    await row.hover();
    await menuOpen(page, 1).waitFor();
    const from = await row.boundingBox();
    const sub = await menuOpen(page, 1).boundingBox();
    assert.ok(from && sub);
    // Diagonally down across "Save" into the submenu's lower half.
    await page.mouse.move(from.x + from.width - 30, from.y + from.height / 2);
    await page.mouse.move(sub.x + 12, sub.y + sub.height - 40, { steps: 12 });
    await page.waitForTimeout(500);
    assert.equal(await menuOpen(page, 1).count(), 1);
    assert.equal((await rowsOf(page, 1)).length, 12);

    // Straight down onto a plain row, away from the submenu: it closes.
    const close = await page
      .getByRole("menuitem", { name: "Close" })
      .boundingBox();
    assert.ok(close);
    await page.mouse.move(from.x + 20, from.y + from.height / 2);
    await page.mouse.move(close.x + 20, close.y + close.height / 2, {
      steps: 6,
    });
    await menuOpen(page, 1).waitFor({ state: "detached" });
    await page.close();
  });

  it("lists ten recent files, clears them, and shows the error of one that cannot open", async () => {
    const page = await openApp();
    const good = path.join(dir, "good.md");
    await writeFile(good, "# good\n");
    const recent = [
      path.join(dir, "gone.md"),
      ...Array.from({ length: 8 }, (_, i) => path.join(dir, `n${i}.py`)),
      good,
    ];
    await page.evaluate((files) => {
      (window as unknown as StoreWindow).quilloryStore
        .getState()
        .setSettings({ recentFiles: files });
    }, recent);
    await openMenu(page, "File");
    await page.getByRole("menuitem", { name: "Open Recent" }).click();
    await menuOpen(page, 1).waitFor();
    const rows = await rowsOf(page, 1);
    assert.deepEqual(rows, [
      "gone.md|1",
      ...Array.from({ length: 8 }, (_, i) => `n${i}.py|${i + 2}`),
      "good.md|0",
      "-",
      "Clear Recent Files",
    ]);
    const kinds = await menuOpen(page, 1)
      .locator(".qy-menu-icon > *")
      .evaluateAll((icons) =>
        icons.map(
          (icon) =>
            icon.getAttribute("data-kind") ?? icon.getAttribute("data-lang"),
        ),
      );
    assert.deepEqual(kinds, [
      "markdown",
      ...Array(8).fill("python"),
      "markdown",
    ]);
    // The language's own icon is drawn as an image.
    await menuOpen(page, 1)
      .locator('img.qy-lang-icon[data-lang="python"][src^="data:image/svg"]')
      .first()
      .waitFor();

    // 0 opens the tenth.
    await page.keyboard.press("0");
    await until(
      page,
      async () =>
        (await page.locator(".qy-tab-title-text").allTextContents()).includes(
          "good.md",
        ),
      "good.md opened",
    );

    await openMenu(page, "File");
    await page.getByRole("menuitem", { name: "Open Recent" }).click();
    await page.getByRole("menuitem", { name: "gone.md" }).click();
    const dialog = page.getByRole("dialog", { name: "Could not open" });
    await dialog.waitFor();
    assert.match((await dialog.textContent()) ?? "", /gone\.md/);
    await dialog.getByRole("button", { name: "OK" }).click();

    await openMenu(page, "File");
    await page.getByRole("menuitem", { name: "Open Recent" }).click();
    await page.getByRole("menuitem", { name: "Clear Recent Files" }).click();
    await openMenu(page, "File");
    await page.getByRole("menuitem", { name: "Open Recent" }).click();
    assert.deepEqual(await rowsOf(page, 1), ["!No recent files"]);
    await page.close();
  });

  it("moves through the bar and the menus with the keyboard", async () => {
    const page = await openApp();
    await typeInEditor(page, "x");
    await page.keyboard.press("Alt");
    const focused = () =>
      page.evaluate(() => document.activeElement?.textContent ?? "");
    assert.equal(await focused(), "File");
    await page.keyboard.press("ArrowRight");
    assert.equal(await focused(), "Edit");
    await page.keyboard.press("Enter");
    await menuOpen(page, 0).waitFor();
    const highlighted = () =>
      page
        .locator(
          '.qy-menu[data-depth="0"] .qy-menu-item.highlighted .qy-menu-label',
        )
        .textContent();
    assert.equal(await highlighted(), "Undo");
    await page.keyboard.press("ArrowDown");
    assert.equal(await highlighted(), "Redo");
    await page.keyboard.press("ArrowDown");
    assert.equal(await highlighted(), "Cut");
    await page.keyboard.press("End");
    assert.equal(await highlighted(), "Find and Replace");
    await page.keyboard.press("ArrowRight");
    await menuOpen(page, 1).waitFor();
    await page.keyboard.press("Escape");
    await menuOpen(page, 1).waitFor({ state: "detached" });
    await page.keyboard.press("Home");
    assert.equal(await highlighted(), "Undo");
    await page.keyboard.press("ArrowLeft");
    await until(
      page,
      async () => (await rowsOf(page))[0] === "New|Ctrl+N",
      "File menu",
    );
    await page.keyboard.press("Escape");
    await menuOpen(page, 0).waitFor({ state: "detached" });

    await page.keyboard.press("F10");
    assert.equal(await focused(), "File");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await focused(), "Help");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await until(
      page,
      async () =>
        !(await page.evaluate(
          () =>
            (window as unknown as StoreWindow).quilloryStore.getState().ui
              .statusBarOn,
        )),
      "View > Status Bar ran from the keyboard",
    );
    await page.close();
  });

  it("offers the right-click menu in the editor with its enabled rules, and never in a text field", async () => {
    const page = await openApp();
    await typeInEditor(page, "alpha beta");
    const line = page.locator(".cm-line").first();
    await line.click({ button: "right" });
    const ctx = page.locator(".qy-menu.qy-ctx");
    await ctx.waitFor();
    assert.deepEqual(await rowsOf(page), [
      "Undo|Ctrl+Z",
      "Redo|Ctrl+Y",
      "-",
      "!Cut|Ctrl+X",
      "!Copy|Ctrl+C",
      "Paste|Ctrl+V",
      "Copy/Paste as...",
      "Spellcheck",
      "-",
      "!Delete|Delete",
      "-",
      "Insert table",
      "Select All|Ctrl+A",
    ]);
    assert.deepEqual(
      await ctx
        .locator(".qy-ctx-format button")
        .evaluateAll((buttons) =>
          buttons.map((button) => button.getAttribute("title")),
        ),
      [
        "Bold (Ctrl+B)",
        "Italic (Ctrl+I)",
        "Underline (Ctrl+U)",
        "Strikethrough",
        "Clear formatting",
      ],
    );
    await page.keyboard.press("Escape");
    await ctx.waitFor({ state: "detached" });

    await line.dblclick();
    await line.click({ button: "right" });
    await ctx.waitFor();
    assert.equal(
      await page
        .getByRole("menuitem", { name: "Cut" })
        .getAttribute("aria-disabled"),
      null,
    );
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await until(
      page,
      async () => (await content(page))?.trim().split(" ").length === 1,
      "word deleted",
    );

    await page.keyboard.press("Control+g");
    const field = page
      .getByRole("dialog", { name: "Go to line" })
      .locator("input");
    await field.click({ button: "right" });
    await page.waitForTimeout(200);
    assert.equal(await ctx.count(), 0);
    await page.close();
  });

  it("leaves the document alone when Ctrl+W, Ctrl+S and digits are typed in a dialog field", async () => {
    const page = await openApp();
    await typeInEditor(page, "one\ntwo\nthree");
    const sent = recordCommands(page);
    await page.keyboard.press("Control+g");
    const dialog = page.getByRole("dialog", { name: "Go to line" });
    await dialog.waitFor();
    for (const key of ["Control+w", "Control+s", "Control+2", "2"])
      await page.keyboard.press(key);
    await page.waitForTimeout(300);
    assert.equal(await dialog.count(), 1);
    assert.equal(await dialog.locator("input").inputValue(), "2");
    assert.equal(await content(page), "one\ntwo\nthree");
    assert.equal(await page.locator(".qy-tab").count(), 1);
    assert.deepEqual(
      // The session keeps the window's state meanwhile; nothing else is written or asked.
      sent.filter(
        ({ name, body }) =>
          name.startsWith("dialog_") ||
          (name === "write_text" && !body.includes("quillory-config-")),
      ),
      [],
    );
    await page.close();
  });

  it("shows a custom key in the menu, runs its command with it, and swallows the reassigned default", async () => {
    const page = await openApp();
    await page.evaluate(() =>
      localStorage.setItem(
        "qy.shortcuts.v1",
        JSON.stringify({
          "Format / Bold": "Ctrl+J",
          "Paragraph / Heading / Title": "",
        }),
      ),
    );
    const ready = page.waitForResponse(
      (response) => new URL(response.url()).pathname === "/__ipc/window_ready",
      { timeout: 90_000 },
    );
    await page.reload();
    await ready;
    await openMenu(page, "Format");
    assert.equal((await rowsOf(page))[0], "Bold|Ctrl+J");
    await page.keyboard.press("Escape");
    await openMenu(page, "Paragraph");
    await page
      .getByRole("menuitem", { name: "Heading", exact: true })
      .first()
      .click();
    assert.equal((await rowsOf(page, 1))[0], "Title|1");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");

    await typeInEditor(page, "word");
    await page.locator(".cm-line").first().dblclick();
    await page.keyboard.press("Control+j");
    await until(
      page,
      async () => (await content(page)) === "**word**",
      "bold by Ctrl+J",
    );
    await page.keyboard.press("Control+b");
    await page.keyboard.press("Control+1");
    await page.waitForTimeout(200);
    assert.equal(await content(page), "**word**");
    await page.close();
  });

  it("gives Ctrl+0 to Body: a heading becomes body text and the zoom stays", async () => {
    const page = await openApp();
    await typeInEditor(page, "## Heading");
    await page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore
        .getState()
        .setSettings({ zoom: 150 }),
    );
    await page.keyboard.press("Control+0");
    await until(
      page,
      async () => (await content(page)) === "Heading",
      "body text",
    );
    await page.waitForTimeout(200);
    assert.equal(
      await page.evaluate(
        () =>
          (window as unknown as StoreWindow).quilloryStore.getState().settings
            .zoom,
      ),
      150,
    );
    await page.close();
  });

  it("asks for an image with the image dialog for Format > Image…", async () => {
    const page = await openApp();
    await typeInEditor(page, "see ");
    const picture = path.join(dir, "picture.png");
    const sent = recordCommands(page);
    assert.ok(server);
    assert.equal(
      await postTestRoute(page, server, "dialog-answers", [[picture]]),
      200,
    );
    await openMenu(page, "Format");
    await page.getByRole("menuitem", { name: "Image…" }).click();
    await until(
      page,
      async () => ((await content(page)) ?? "").includes("picture.png"),
      "image inserted",
    );
    const asked = sent.filter(({ name }) => name === "dialog_open");
    assert.equal(asked.length, 1);
    const filters = JSON.parse(asked[0]?.body ?? "{}").filters as {
      name: string;
    }[];
    assert.deepEqual(
      filters.map((filter) => filter.name),
      ["Images"],
    );
    await page.close();
  });

  it("prints from Alt+Shift+P with the export page settings, as File > Print… does", async () => {
    const page = await openApp();
    await typeInEditor(page, "printed");
    await page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore.getState().setSettings({
        exportPdfPageSize: "Legal",
        exportPdfOrientation: "landscape",
        exportPdfMargins: "narrow",
      }),
    );
    await page.keyboard.press("Alt+Shift+P");
    const frame = page.locator("iframe.qy-print-frame");
    await frame.waitFor({ state: "attached" });
    const html = (await frame.getAttribute("srcdoc")) ?? "";
    assert.match(html, /@page\{size:Legal landscape;margin:10mm;/);
    assert.match(html, /printed/);
    await page.close();
  });

  it("opens the find bar from the code ribbon, with the replace row for Replace", async () => {
    const page = await openApp();
    await page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore
        .getState()
        .newTab("code", "python"),
    );
    const ribbon = page.locator(".qy-editing-ribbon");
    await ribbon.getByRole("button", { name: "Language" }).click();
    await menuOpen(page, 0)
      .locator('img.qy-lang-icon[data-lang="python"]')
      .waitFor();
    await page.keyboard.press("Escape");
    await ribbon.getByRole("button", { name: "Replace", exact: true }).click();
    const replaceField = page.getByRole("textbox", {
      name: "Replace",
      exact: true,
    });
    await replaceField.waitFor();
    await page.keyboard.press("Escape");
    await replaceField.waitFor({ state: "hidden" });
    await ribbon.getByRole("button", { name: "Find", exact: true }).click();
    await page.getByRole("textbox", { name: "Find", exact: true }).waitFor();
    assert.equal(await replaceField.count(), 0);
    await page.close();
  });

  it("collapses the editing ribbon, and moves tools that do not fit into the overflow", async () => {
    const page = await openApp();
    const ribbon = page.locator(".qy-editing-ribbon");
    const more = page.getByRole("button", { name: "More formatting options" });
    assert.equal(await more.count(), 0);
    await page.setViewportSize({ width: 360, height: 720 });
    await more.waitFor();
    const shown = await ribbon
      .locator(".qy-tools:not(.qy-tools-probe) .qy-tool")
      .count();
    await more.click();
    const hidden = (await rowsOf(page)).filter((row) => row !== "-");
    assert.equal(shown + hidden.length, 12);
    assert.equal(hidden.at(-1), "Math block");
    await page.setViewportSize({ width: 1100, height: 720 });
    await more.waitFor({ state: "detached" });
    assert.equal(await menuOpen(page, 0).count(), 0);

    const toggle = page.getByRole("button", {
      name: "Collapse editing ribbon",
    });
    await toggle.click();
    await ribbon.waitFor({ state: "hidden" });
    const expand = page.getByRole("button", { name: "Expand editing ribbon" });
    assert.equal(await expand.getAttribute("aria-expanded"), "false");
    await expand.click();
    await ribbon.waitFor();
    await page.close();
  });
});
