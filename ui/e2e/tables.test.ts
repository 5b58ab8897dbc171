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
import { startTestServer, type TestServer } from "./server.js";
import { openFileInApp, savedAs } from "./notes.js";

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
    const page = await openFileInApp(browser, server, file);
    return { page, file };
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
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple pie<br>x | 3 |\n| pear | 5 |\n\nafter",
    );
    // Back at the text as loaded, which the tab takes for unchanged: the cell shows it.
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await page.waitForFunction(
      () =>
        document.querySelector('[data-table-row="1"][data-table-col="0"]')
          ?.textContent === "apple",
    );
    await page.keyboard.press("Control+y");
    await page.waitForFunction(() =>
      document
        .querySelector('[data-table-row="1"][data-table-col="0"]')
        ?.textContent?.startsWith("apple pie"),
    );
    await page.close();
  });

  /** Sends a paste event carrying `data` to the focused element, as the browser would. */
  async function paste(page: Page, data: Record<string, string>) {
    await page.evaluate((items) => {
      const transfer = new DataTransfer();
      for (const [type, value] of Object.entries(items))
        transfer.setData(type, value);
      document.activeElement?.dispatchEvent(
        new ClipboardEvent("paste", {
          clipboardData: transfer,
          bubbles: true,
          cancelable: true,
        }),
      );
    }, data);
  }

  /** What a copy (or cut) event puts on the clipboard from the focused element. */
  async function copy(page: Page, type: "copy" | "cut" = "copy") {
    return page.evaluate((kind) => {
      const transfer = new DataTransfer();
      document.activeElement?.dispatchEvent(
        new ClipboardEvent(kind, {
          clipboardData: transfer,
          bubbles: true,
          cancelable: true,
        }),
      );
      return {
        text: transfer.getData("text/plain"),
        html: transfer.getData("text/html"),
      };
    }, type);
  }

  it("copies, cuts and pastes grids, repeating a block over the selection", async () => {
    const rows = ["| A | B | C | D |", "|---|---|---|---|"];
    for (let r = 1; r <= 4; r += 1)
      rows.push(`| ${r}a | ${r}b | ${r}c | ${r}d |`);
    const { page, file } = await openNote("grid.md", `${rows.join("\n")}\n`);
    await cell(page, 1, 0).click();
    await cell(page, 2, 1).click({ modifiers: ["Shift"] });
    assert.equal(await page.locator(".cm-table-cell-selected").count(), 4);
    const copied = await copy(page);
    assert.equal(copied.text, "1a\t1b\n2a\t2b");
    assert.match(copied.html, /<th>1a<\/th><th>1b<\/th>/);
    await cell(page, 1, 0).click();
    await cell(page, 4, 3).click({ modifiers: ["Shift"] });
    await paste(page, { "text/plain": "x\ty\nz\tw\n" });
    const filled = [
      "x | y | x | y",
      "z | w | z | w",
      "x | y | x | y",
      "z | w | z | w",
    ];
    await savedAs(
      page,
      file,
      `| A | B | C | D |\n|---|---|---|---|\n${filled.map((l) => `| ${l} |`).join("\n")}\n`,
    );
    assert.equal(await page.locator(".cm-table-cell-selected").count(), 16);
    await page.keyboard.press("Delete");
    await savedAs(
      page,
      file,
      `| A | B | C | D |\n|---|---|---|---|\n${"|  |  |  |  |\n".repeat(4)}`,
    );

    await cell(page, 0, 0).click();
    await cell(page, 0, 1).click({ modifiers: ["Shift"] });
    const cut = await copy(page, "cut");
    assert.equal(cut.text, "A\tB");
    await savedAs(
      page,
      file,
      `|  |  | C | D |\n|---|---|---|---|\n${"|  |  |  |  |\n".repeat(4)}`,
    );

    await cell(page, 4, 3).click();
    await paste(page, { "text/plain": Array(1000).fill("q").join("\n") });
    await page
      .getByText("A table can have at most 1000 rows and 100 columns.")
      .waitFor();
    await page.keyboard.press("Enter");
    await savedAs(
      page,
      file,
      `|  |  | C | D |\n|---|---|---|---|\n${"|  |  |  |  |\n".repeat(4)}`,
    );
    await page.close();
  });

  it("merges into the HTML form and back, and moves a column unless Escape ends the drag", async () => {
    const { page, file } = await openNote(
      "merge.md",
      "| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |",
    );
    await cell(page, 1, 0).click();
    await cell(page, 1, 1).click({ modifiers: ["Shift"] });
    await page
      .locator('.cm-table-toolbar [data-tool="merge"]')
      .dispatchEvent("mousedown", { button: 0 });
    await savedAs(
      page,
      file,
      "<table>\n  <thead>\n    <tr><th>a</th><th>b</th><th>c</th></tr>\n  </thead>\n  <tbody>\n" +
        '    <tr><td colspan="2">1<br>2</td><td>3</td></tr>\n  </tbody>\n</table>',
    );
    await page
      .locator('.cm-table-toolbar [data-tool="unmerge"]')
      .dispatchEvent("mousedown", { button: 0 });
    await savedAs(
      page,
      file,
      "| a | b | c |\n|---|---|---|\n| 1<br>2 |  | 3 |",
    );

    const selector = page.locator(
      '.cm-table-selector[data-select="col"][data-index="0"]',
    );
    const third = await page
      .locator('.cm-table-selector[data-select="col"][data-index="2"]')
      .boundingBox();
    const box = (await selector.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(third!.x + third!.width / 2, box.y + 4, { steps: 8 });
    assert.equal(
      await page.locator(".cm-table-wrap.cm-table-moving-col").count(),
      1,
    );
    await page.keyboard.press("Escape");
    await page.mouse.up();
    assert.equal(await page.locator(".cm-table-lift").count(), 0);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(third!.x + third!.width / 2 + 10, box.y + 4, {
      steps: 8,
    });
    await page.mouse.up();
    // The released column settles into its slot before the table is written.
    assert.equal(
      await page.locator(".cm-table-wrap.cm-table-settling").count(),
      1,
    );
    await page.locator(".cm-table-wrap.cm-table-settling").waitFor({
      state: "detached",
    });
    await savedAs(
      page,
      file,
      "| b | c | a |\n|---|---|---|\n|  | 3 | 1<br>2 |",
    );
    await page.close();
  });

  it("runs the right-click menu's table operations on the cell it opened on", async () => {
    const { page, file } = await openNote("menu.md", `${PIPE}\n\nafter`);
    const menuItem = (name: string) =>
      page.locator(".qy-ctx").getByRole("menuitem", { name, exact: true });
    await cell(page, 1, 0).click({ button: "right" });
    assert.equal(
      await menuItem("Split cell").getAttribute("aria-disabled"),
      "true",
    );
    assert.equal(await menuItem("Distribute all columns").count(), 1);
    await menuItem("Insert row below").click();
    await savedAs(
      page,
      file,
      "| Name | Qty |\n|---|---:|\n| apple | 3 |\n|  |  |\n| pear | 5 |\n\nafter",
    );
    await cell(page, 0, 1).click({ button: "right" });
    await menuItem("Delete column").click();
    await savedAs(
      page,
      file,
      "| Name |\n|---|\n| apple |\n|  |\n| pear |\n\nafter",
    );
    await page.close();
  });

  it("copies, cuts and pastes selected cells from the right-click menu", async () => {
    const { page, file } = await openNote(
      "menuclip.md",
      "| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\nafter",
    );
    await page
      .context()
      .grantPermissions(["clipboard-read", "clipboard-write"]);
    // The clipboard items' names end with their shortcuts.
    const menuItem = (name: string) =>
      page
        .locator(".qy-ctx")
        .getByRole("menuitem", { name: new RegExp(`^${name}\\b(?!/)`) });
    const selectBody = async () => {
      await cell(page, 1, 0).click();
      await cell(page, 2, 1).click({ modifiers: ["Shift"] });
      await cell(page, 2, 1).click({ button: "right" });
    };
    const clipboard = () =>
      page.evaluate(async () => {
        const out: Record<string, string> = {};
        for (const item of await navigator.clipboard.read())
          for (const type of item.types)
            out[type] = await (await item.getType(type)).text();
        return out;
      });

    await selectBody();
    await menuItem("Copy").click();
    await page.waitForFunction(async () =>
      (await navigator.clipboard.readText()).includes("3"),
    );
    const copied = await clipboard();
    assert.equal(copied["text/plain"], "1\t2\n3\t4");
    const html = copied["text/html"] ?? "";
    assert.ok(html.includes("<tr><th>1</th><th>2</th></tr>"), html);
    assert.ok(html.includes("<tr><td>3</td><td>4</td></tr>"), html);

    // A refused write leaves the cells as they are.
    const failed = page.waitForEvent("console", (message) =>
      message.text().startsWith("Cut failed"),
    );
    await page.evaluate(() => {
      const clipboard = navigator.clipboard;
      const write = clipboard.write.bind(clipboard);
      clipboard.write = () => {
        clipboard.write = write;
        return Promise.reject(new DOMException("Refused", "NotAllowedError"));
      };
    });
    await selectBody();
    await menuItem("Cut").click();
    await failed;
    await savedAs(
      page,
      file,
      "| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\nafter",
    );

    await page.evaluate(() => navigator.clipboard.writeText("stale"));
    await selectBody();
    await menuItem("Cut").click();
    await page.waitForFunction(() =>
      [...document.querySelectorAll("td")].every(
        (td) => !td.dataset.tableRow || td.textContent === "",
      ),
    );
    const cut = await clipboard();
    assert.equal(cut["text/plain"], "1\t2\n3\t4");
    assert.ok(cut["text/html"]?.includes("<tr><td>3</td><td>4</td></tr>"));
    await savedAs(
      page,
      file,
      "| a | b |\n|---|---|\n|  |  |\n|  |  |\n\nafter",
    );

    // Pasted at the cell right-clicked outside the selection, the table grows to hold it.
    await cell(page, 0, 1).click({ button: "right" });
    await menuItem("Paste").click();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-table-row="1"][data-table-col="2"]')
          ?.textContent === "4",
    );
    await savedAs(
      page,
      file,
      "| a | 1 | 2 |\n|---|---|---|\n|  | 3 | 4 |\n|  |  |  |\n\nafter",
    );

    // The pasted area stays selected; Delete from the menu empties it.
    await cell(page, 1, 2).click({ button: "right" });
    await page
      .locator(".qy-ctx")
      .getByRole("menuitem", { name: /^Delete(?! (row|column|table))/ })
      .click();
    await savedAs(
      page,
      file,
      "| a |  |  |\n|---|---|---|\n|  |  |  |\n|  |  |  |\n\nafter",
    );
    await page.close();
  });

  it("scrolls a table wider than the line sideways under the wheel, with fades on the hidden sides", async () => {
    const head = Array.from({ length: 30 }, (_, c) => `Column heading ${c}`);
    const row = (r: number) =>
      `| ${head.map((_, c) => `v${r}.${c}`).join(" | ")} |`;
    const wide = [
      `| ${head.join(" | ")} |`,
      `|${"---|".repeat(30)}`,
      row(1),
      row(2),
    ].join("\n");
    const below = Array.from({ length: 80 }, (_, i) => `line ${i}`).join(
      "\n\n",
    );
    const { page } = await openNote("wide.md", `${wide}\n\n${below}`);
    const wrap = page.locator(".cm-table-wrap");
    const classes = async () => (await wrap.getAttribute("class")) ?? "";
    await page.waitForFunction(() =>
      document
        .querySelector(".cm-table-wrap")
        ?.classList.contains("cm-table-fade-right"),
    );
    const box = await page.locator(".cm-table-scroll").boundingBox();
    assert.ok(box);
    assert.match(await classes(), /cm-table-overflow/);
    assert.doesNotMatch(await classes(), /cm-table-fade-left/);
    const scrollOf = () =>
      page.evaluate(() => ({
        table: document.querySelector(".cm-table-scroll")!.scrollLeft,
        note: document.querySelector(
          ".qy-editor-scroll[data-active] .cm-scroller",
        )!.scrollTop,
      }));
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(300, 0);
    await page.waitForFunction(() =>
      document
        .querySelector(".cm-table-wrap")
        ?.classList.contains("cm-table-fade-left"),
    );
    const sideways = await scrollOf();
    assert.ok(sideways.table > 0, "the table scrolled sideways");
    assert.equal(sideways.note, 0, "the note stayed");
    await page.mouse.wheel(0, 200);
    await page.waitForFunction(
      () =>
        document.querySelector(".qy-editor-scroll[data-active] .cm-scroller")!
          .scrollTop > 0,
    );
    assert.equal(
      (await scrollOf()).table,
      sideways.table,
      "a vertical wheel leaves the table's sideways scroll",
    );
    await page.close();
  });

  it("runs nothing from a hostile HTML table and leaves unreadable tables as text", async () => {
    const hostile =
      '<table><tr><td><img src="x" onerror="window.__hit=1">![](x)a<svg onload="window.__hit=2"></svg></td><td>b</td></tr></table>';
    const big = ["| h |", "|---|", ...Array(1000).fill("| x |")].join("\n");
    const nested =
      "<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>";
    const trailing = "<table><tr><td>t</td></tr></table> tail";
    const { page, file } = await openNote(
      "hostile.md",
      `${hostile}\n\n${big}\n\n${nested}\n\n${trailing}\n`,
    );
    await cell(page, 0, 1).click();
    await page.keyboard.type("c");
    await page.waitForTimeout(300);
    assert.equal(
      await page.evaluate(() => (window as { __hit?: number }).__hit),
      undefined,
    );
    const saved = await (async () => {
      await page.keyboard.press("Control+s");
      await page.waitForTimeout(500);
      return readFile(file, "utf8");
    })();
    assert.ok(saved.startsWith("| ![](x)![](x)a | bc |\n|---|---|\n\n"));
    assert.ok(!saved.includes("onerror") && !saved.includes("onload"));
    assert.ok(saved.endsWith(`\n\n${big}\n\n${nested}\n\n${trailing}\n`));
    assert.equal(await page.locator(".cm-table-wrap").count(), 1);
    await page.close();
  });
});
