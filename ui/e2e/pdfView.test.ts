/**
 * PDF pages as canvas paper in a real engine against the real host: pages
 * drawn from the kept copy, fitted to their slots and lying under the ink;
 * bitmaps only for pages near the view; a sharp overlay after zooming;
 * text selection with the select tool; links that open only through the
 * system opener and only for web and mail addresses.
 */
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import {
  access,
  mkdir,
  mkdtemp,
  readdir,
  readFile,
  writeFile,
} from "node:fs/promises";
import { tmpdir } from "node:os";
import { promisify } from "node:util";
import { PDFDocument } from "pdf-lib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { JAPANESE_TEXT, JPX_BOX, shippedDataPdf } from "./pdfDataFixtures.js";
import {
  keepCopy,
  makePdf,
  pdfCanvas,
  sourceId,
  type FixturePage,
} from "./pdfFixtures.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

const ARTIFACTS = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../artifacts/pdfView",
);

const LETTER: [number, number] = [612, 792];
const SLOT = { w: 816, h: 1056 };

describe("PDF pages in canvas tabs", { timeout: 600_000 }, () => {
  let browser: Browser;
  const servers: TestServer[] = [];

  before(async () => {
    browser = await launchBrowser();
    await mkdir(ARTIFACTS, { recursive: true });
  });

  after(async () => {
    await browser?.close();
    for (const server of servers) await server.stop();
  });

  /** A fresh host and page with a PDF canvas over `pages`, its kept copy written to the configuration folder. */
  async function openPdf(
    pages: readonly FixturePage[],
    sizes = pages.map(() => SLOT),
  ) {
    return openPdfBytes(await makePdf(pages), sizes);
  }

  async function openPdfBytes(
    bytes: Uint8Array,
    sizes: readonly { w: number; h: number }[],
  ) {
    const server = await startTestServer();
    servers.push(server);
    const page = await openAppPage(browser, server);
    await page.setViewportSize({ width: 1100, height: 760 });
    const id = await keepCopy(server.configDir, bytes);
    await page.evaluate(
      (spec) => {
        const w = window as unknown as {
          quilloryStore: { getState(): { newCanvasTab(spec: object): void } };
        };
        w.quilloryStore.getState().newCanvasTab(spec);
      },
      pdfCanvas(id, sizes),
    );
    await page.locator(".qy-canvas-area[data-view]").waitFor();
    await page.locator(".qy-pdf-base").first().waitFor({ timeout: 60_000 });
    return { server, page, id };
  }

  const setTool = (page: Page, tool: string) =>
    page.evaluate((tool) => {
      const w = window as unknown as {
        quilloryInkTools: { getState(): { setTool(tool: string): void } };
      };
      w.quilloryInkTools.getState().setTool(tool);
    }, tool);

  /** Screen point of a canvas point. */
  async function screen(page: Page, x: number, y: number) {
    const area = page.locator(".qy-canvas-area");
    const [vx, vy, s] = (await area.getAttribute("data-view"))!
      .split(",")
      .map(Number) as [number, number, number];
    const b = (await area.boundingBox())!;
    return { x: b.x + vx + x * s, y: b.y + vy + y * s };
  }

  /** A pen stroke through canvas points, sent as mouse pointer events. */
  async function stroke(page: Page, points: [number, number][]) {
    const at = await Promise.all(points.map(([x, y]) => screen(page, x, y)));
    await page.evaluate((at) => {
      const area = document.querySelector(".qy-canvas-area")!;
      const send = (
        type: string,
        p: { x: number; y: number },
        buttons: number,
      ) =>
        area.dispatchEvent(
          new PointerEvent(type, {
            pointerId: 1,
            pointerType: "mouse",
            isPrimary: true,
            bubbles: true,
            cancelable: true,
            clientX: p.x,
            clientY: p.y,
            button: type === "pointermove" ? -1 : 0,
            buttons,
            pressure: buttons ? 0.5 : 0,
          }),
        );
      send("pointerdown", at[0]!, 1);
      for (const p of at.slice(1)) send("pointermove", p, 1);
      send("pointerup", at[at.length - 1]!, 0);
    }, at);
  }

  /** RGB of screen points in a screenshot of the page (kept as an artifact). */
  async function colours(
    page: Page,
    name: string,
    points: { x: number; y: number }[],
  ) {
    const png = await page.screenshot();
    await writeFile(path.join(ARTIFACTS, `${name}.png`), png);
    return page.evaluate(
      async ({ data, points }) => {
        const image = await createImageBitmap(
          await (await fetch(`data:image/png;base64,${data}`)).blob(),
        );
        const c = new OffscreenCanvas(image.width, image.height);
        const ctx = c.getContext("2d")!;
        ctx.drawImage(image, 0, 0);
        return points.map(({ x, y }) => [
          ...ctx
            .getImageData(Math.round(x), Math.round(y), 1, 1)
            .data.slice(0, 3),
        ]);
      },
      { data: png.toString("base64"), points },
    );
  }

  /** RGB of slot points in a page's base bitmap. */
  const basePixels = (page: Page, index: number, points: [number, number][]) =>
    page.evaluate(
      ({ index, points }) => {
        const canvas = document.querySelector<HTMLCanvasElement>(
          `.qy-pdf-page[data-page="${index}"] .qy-pdf-base`,
        )!;
        const ratio = canvas.width / parseFloat(canvas.style.width);
        const ctx = canvas.getContext("2d")!;
        return points.map(([x, y]) => [
          ...ctx
            .getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1)
            .data.slice(0, 3),
        ]);
      },
      { index, points },
    );

  const isRed = ([r, g, b]: number[]) => r! > 200 && g! < 70 && b! < 70;
  const isBlue = ([r, g, b]: number[]) => b! > 200 && r! < 70 && g! < 70;
  const isWhite = (rgb: number[]) => rgb.every((c) => c > 240);
  const isDark = (rgb: number[]) => rgb.every((c) => c < 90);

  it("draws each page fitted to its slot, under the ink, and sharpens it after zooming", async () => {
    // Page one: letter with a red square 72 pt in. Page two: A4 landscape, all
    // blue, in a portrait slot, so it must sit centred with white above and below.
    const { page } = await openPdf([
      {
        size: LETTER,
        box: { at: [72, 792 - 72 - 200, 200, 200], color: [1, 0, 0] },
      },
      { size: [842, 595], box: { at: [0, 0, 842, 595], color: [0, 0, 1] } },
    ]);
    const area = page.locator(".qy-canvas-area");
    await area.dispatchEvent("wheel", { deltaY: 900, deltaMode: 0 });
    await page.locator('.qy-pdf-page[data-page="1"] .qy-pdf-base').waitFor();
    assert.equal(
      await page.evaluate(
        () => typeof (globalThis as { pdfjsWorker?: unknown }).pdfjsWorker,
      ),
      "undefined",
      "PDF.js parses in its worker, not on the page's thread",
    );
    // Fitted height 816 × 595 / 842 = 576.6, so the page runs from 239.7 to 816.3.
    const second = await basePixels(page, 1, [
      [408, 230],
      [408, 250],
      [408, 528],
      [408, 806],
      [408, 826],
    ]);
    assert.deepEqual(
      second.map(isWhite),
      [true, false, false, false, true],
      JSON.stringify(second),
    );
    assert.ok(
      isBlue(second[1]!) && isBlue(second[2]!) && isBlue(second[3]!),
      JSON.stringify(second),
    );

    await area.dispatchEvent("wheel", { deltaY: -900, deltaMode: 0 });
    await setTool(page, "pen");
    await stroke(
      page,
      Array.from(
        { length: 21 },
        (_, i) => [110 + i * 12, 230] as [number, number],
      ),
    );
    await page
      .locator(".qy-canvas-area[data-sharp]")
      .waitFor({ timeout: 30_000 });
    await page.waitForTimeout(300);
    const [onInk, redBesideInk, paper] = await colours(page, "ink-over-pdf", [
      await screen(page, 230, 230),
      await screen(page, 230, 300),
      await screen(page, 600, 400),
    ]);
    assert.ok(isDark(onInk!), `the ink shows over the page: ${onInk}`);
    assert.ok(
      isRed(redBesideInk!),
      `the page shows beside it: ${redBesideInk}`,
    );
    assert.ok(isWhite(paper!), `white paper: ${paper}`);

    // Zoomed in, the visible part of the page is redrawn at the zoomed resolution.
    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent("qy-canvas-zoom", { detail: 3 })),
    );
    // (At the first 125 % there is one already, at 1.25 pixels per unit.)
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll<HTMLCanvasElement>(".qy-pdf-sharp")].some(
          (c) => Math.abs(c.width / parseFloat(c.style.width) - 3) < 0.05,
        ),
      null,
      { timeout: 30_000 },
    );
    assert.equal(
      await page.locator(".qy-pdf-sharp").count(),
      1,
      "the new overlay replaced the old one",
    );
    const [zoomedInk] = await colours(page, "zoomed", [
      await screen(page, 230, 230),
    ]);
    assert.ok(
      isDark(zoomedInk!),
      `the ink stays over the sharp page: ${zoomedInk}`,
    );
  });

  it("gives bitmaps only to the pages near the view of a long PDF", async () => {
    const pages = Array.from({ length: 80 }, (_, i) => ({
      size: LETTER,
      text: `Page ${i + 1}`,
    }));
    const { page } = await openPdf(pages);
    const drawn = () =>
      page.$$eval(".qy-pdf-page", (all) =>
        all.map((p) => Number((p as HTMLElement).dataset.page)),
      );
    assert.equal(await page.locator(".qy-canvas-pdf").count(), 80);
    const first = await drawn();
    assert.ok(
      first.length >= 1 && first.length <= 4 && first.includes(0),
      `near the top: ${first}`,
    );
    assert.ok((await page.locator(".qy-pdf-base").count()) <= 2);

    // To the end: the first pages let go of their bitmaps, the last get theirs.
    await page
      .locator(".qy-canvas-area")
      .dispatchEvent("wheel", { deltaY: 200_000, deltaMode: 0 });
    await page
      .locator('.qy-pdf-page[data-page="79"] .qy-pdf-base')
      .waitFor({ timeout: 30_000 });
    const last = await drawn();
    assert.ok(
      last.length <= 4 && last.every((i) => i >= 75),
      `near the end: ${last}`,
    );
    assert.ok((await page.locator(".qy-pdf-base").count()) <= 2);
  });

  it("reads character maps and decodes JPEG 2000 pictures from the data shipped with the page", async () => {
    const { page } = await openPdfBytes(await shippedDataPdf(), [SLOT]);
    // The glyph ids of the unembedded Japanese font, and the text they stand
    // for, come only from the packed character maps.
    await page.waitForFunction(
      (text) =>
        document.querySelector(".qy-pdf-text .textLayer")?.textContent === text,
      JAPANESE_TEXT,
      { timeout: 30_000 },
    );
    // The JPEG 2000 picture is decoded by the shipped decoder: red where it lies.
    const [x, y, w, h] = JPX_BOX.map((v) => (v * 4) / 3) as [
      number,
      number,
      number,
      number,
    ];
    const inside = await basePixels(page, 0, [
      [x + w / 2, y + h / 2],
      [x + 8, y + h - 8],
    ]);
    assert.ok(inside.every(isRed), `the picture: ${inside}`);
    assert.ok(isWhite((await basePixels(page, 0, [[x + w + 40, y]]))[0]!));
  });

  it("keeps the copy of a PDF while a tab shows it and removes it a second after the last one closes", async () => {
    const { server, page, id } = await openPdf([
      { size: LETTER, text: "Kept" },
    ]);
    const kept = path.join(server.configDir, "pdf-sources", `${id}.pdf`);
    const exists = () =>
      access(kept).then(
        () => true,
        () => false,
      );
    // Past the tidy that follows opening the tab.
    await page.waitForTimeout(2_000);
    assert.ok(await exists(), "kept while the tab is open");

    await page.evaluate((source) => {
      const store = (
        window as unknown as {
          quilloryStore: {
            getState(): {
              tabs: { id: string; canvas?: { pdf?: { id: string } } }[];
              closeTab(id: string, afterConfirm?: boolean): void;
            };
          };
        }
      ).quilloryStore.getState();
      const tab = store.tabs.find((t) => t.canvas?.pdf?.id === source)!;
      store.closeTab(tab.id, true);
    }, id);
    const closed = Date.now();
    while ((await exists()) && Date.now() - closed < 15_000)
      await new Promise((r) => setTimeout(r, 100));
    assert.equal(await exists(), false, "removed after the tab closed");
  });

  it("selects the page's text and opens only web and mail links, through the system opener", async () => {
    const links = [
      { url: "https://example.com/a", rect: [72, 500, 272, 530] },
      { url: "MAILTO:someone@example.com", rect: [72, 450, 272, 480] },
      { url: "javascript:alert(1)", rect: [72, 400, 272, 430] },
      { url: "ftp://example.com/f", rect: [72, 350, 272, 380] },
      { url: "file:///etc/passwd", rect: [72, 300, 272, 330] },
    ];
    const { server, page } = await openPdf([
      { size: LETTER, text: "Alpha page one", links },
    ]);
    const anchors = page.locator(".qy-pdf-link");
    await anchors.first().waitFor();
    assert.deepEqual(
      (
        await anchors.evaluateAll((all) =>
          all.map((a) => a.getAttribute("title")),
        )
      ).sort(),
      ["https://example.com/a", "mailto:someone@example.com"],
    );

    // The text takes the pointer only with the select tool.
    const textTakesPointer = (on: boolean) =>
      page.waitForFunction(
        (on) =>
          document
            .querySelector(".qy-pdf-text-world")
            ?.classList.contains("on") === on,
        on,
        { timeout: 5_000 },
      );
    await setTool(page, "pen");
    await textTakesPointer(false);
    await setTool(page, "select");
    await page.mouse.move(10, 10);
    await textTakesPointer(true);

    const address = page.url();
    await page.locator('.qy-pdf-link[title="https://example.com/a"]').click();
    const opened = await page.evaluate(
      async (token) =>
        (await (
          await fetch("/__test/opened", {
            method: "POST",
            headers: { "X-Quillory-Token": token },
            body: "{}",
          })
        ).json()) as unknown,
      server.token,
    );
    assert.deepEqual(opened, [
      { kind: "url", target: "https://example.com/a" },
    ]);
    assert.equal(page.url(), address, "the page never navigates");

    // Dragging across the line selects its text. The text's baseline is 100 pt
    // (133 units) from the top, 24 pt high.
    const from = await screen(page, 80, 120);
    const to = await screen(page, 420, 120);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    const selected = await page.evaluate(
      () => window.getSelection()?.toString() ?? "",
    );
    assert.match(selected, /Alpha page one/);

    // Over ink the ink layer takes the pointer back, so the stroke can be selected.
    await setTool(page, "pen");
    await stroke(
      page,
      Array.from(
        { length: 11 },
        (_, i) => [450 + i * 10, 250] as [number, number],
      ),
    );
    await setTool(page, "select");
    const onStroke = await screen(page, 500, 250);
    await page.mouse.move(onStroke.x, onStroke.y);
    await textTakesPointer(false);
    const offStroke = await screen(page, 500, 330);
    await page.mouse.move(offStroke.x, offStroke.y);
    await textTakesPointer(true);
  });

  it("adds the pages of another PDF as one undoable step, sized from the pages copied", async () => {
    const { server, page } = await openPdf([
      { size: LETTER, text: "one" },
      { size: LETTER, text: "two" },
    ]);
    const dir = await mkdtemp(path.join(tmpdir(), "quillory-pdf-add-"));
    // Letter, A5 landscape and a square page turned a quarter.
    const added = await PDFDocument.create();
    added.addPage([612, 792]);
    added.addPage([595, 420]);
    added
      .addPage([300, 300])
      .setRotation({ type: "degrees", angle: 90 } as never);
    const addedPath = path.join(dir, "added.pdf");
    await writeFile(addedPath, await added.save());
    const lockedPath = path.join(dir, "locked.pdf");
    await promisify(execFile)("qpdf", [
      "--encrypt",
      "u",
      "o",
      "256",
      "--",
      addedPath,
      lockedPath,
    ]);

    const canvas = () =>
      page.evaluate(() => {
        const w = window as unknown as {
          quilloryStore: {
            getState(): {
              activeTab(): {
                canvas: {
                  pages: number;
                  pdf: {
                    id: string;
                    pages: number;
                    sizes: { w: number; h: number }[];
                  };
                };
                ink: { cursor: number; actions: { label: string }[] };
              };
            };
          };
        };
        const tab = w.quilloryStore.getState().activeTab();
        return {
          ...tab.canvas,
          labels: tab.ink.actions.slice(0, tab.ink.cursor).map((a) => a.label),
        };
      });
    const openPdfButton = page.locator('button[aria-label="Open PDF…"]');

    // A protected PDF is refused with a notice, and nothing changes.
    await postTestRoute(page, server, "dialog-answers", [[lockedPath]]);
    await openPdfButton.click();
    await page
      .locator(".qy-toast", {
        hasText: "That PDF cannot be added (it may be protected).",
      })
      .waitFor();
    assert.equal((await canvas()).pages, 2);

    await postTestRoute(page, server, "dialog-answers", [[addedPath]]);
    await openPdfButton.click();
    await page.waitForFunction(
      () => document.querySelectorAll(".qy-canvas-pdf").length === 5,
      null,
      { timeout: 30_000 },
    );
    const after = await canvas();
    assert.equal(after.pages, 5);
    assert.equal(after.pdf.pages, 5);
    assert.deepEqual(after.labels, ["Add 3 pages from PDF"]);
    const sizes = after.pdf.sizes.map(({ w, h }) => [
      Math.round(w),
      Math.round(h),
    ]);
    assert.deepEqual(sizes, [
      [816, 1056],
      [816, 1056],
      [816, 1056],
      [816, 576],
      [816, 816],
    ]);

    // The new source is kept under its own id and holds all five pages.
    const keptDir = path.join(server.configDir, "pdf-sources");
    let kept: Uint8Array | null = null;
    for (let i = 0; i < 100 && !kept; i++) {
      if ((await readdir(keptDir)).includes(`${after.pdf.id}.pdf`))
        kept = await readFile(path.join(keptDir, `${after.pdf.id}.pdf`));
      else await page.waitForTimeout(100);
    }
    assert.ok(kept, "the new source is kept");
    assert.equal(sourceId(kept), after.pdf.id);
    assert.equal((await PDFDocument.load(kept)).getPageCount(), 5);

    // Undo takes the slots away; the source keeps every page.
    await page.keyboard.press("Control+z");
    await page.waitForFunction(
      () => document.querySelectorAll(".qy-canvas-pdf").length === 2,
    );
    const undone = await canvas();
    assert.equal(undone.pages, 2);
    assert.equal(undone.pdf.pages, 5);
  });
});
