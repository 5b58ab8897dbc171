/**
 * Canvas tabs in a real engine against the real host, driven by synthesised
 * mouse and pen input: drawing, pressure, erasing with undo, the temporary
 * eraser, shapes, a gesture cancelled by undo, zooming about the pointer,
 * a large pasted picture, the session across a restart, and the settled
 * tiles matching a fresh render (screenshots kept under build/artifacts).
 */
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

const ARTIFACTS = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../artifacts/canvas",
);

interface Item {
  id: string;
  kind: string;
  pts: number[];
  size: number;
  src?: string;
}

type Pointer = {
  pointerType?: "mouse" | "pen";
  pressure?: number;
  button?: number;
  buttons?: number;
};

describe("canvas tabs", { timeout: 600_000 }, () => {
  let browser: Browser;
  let dir: string;
  const servers: TestServer[] = [];

  before(async () => {
    browser = await launchBrowser();
    dir = await mkdtemp(path.join(tmpdir(), "quillory-canvas-"));
    await mkdir(ARTIFACTS, { recursive: true });
  });

  after(async () => {
    await browser?.close();
    for (const server of servers) await server.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function start(configDir?: string, prefs?: object) {
    const server = await startTestServer([], configDir ? { configDir } : {});
    servers.push(server);
    const page = await openAppPage(browser, server);
    await page.setViewportSize({ width: 1100, height: 760 });
    if (prefs) {
      await page.evaluate(
        (text) => localStorage.setItem("qy.toolPrefs", text),
        JSON.stringify(prefs),
      );
      // The store exists before the window has restored its session; a tab
      // made before then is replaced by the restored ones.
      const ready = page.waitForResponse(
        (response) =>
          new URL(response.url()).pathname === "/__ipc/window_ready" &&
          response.ok(),
        { timeout: 90_000 },
      );
      await page.reload();
      await ready;
    }
    return { server, page };
  }

  /** Opens a canvas tab with `spec` and waits until its view is laid out. */
  async function canvas(
    page: Page,
    spec: object = { bg: "infinite", pages: 1 },
  ) {
    await page.evaluate((spec) => {
      const w = window as unknown as {
        quilloryStore: { getState(): { newCanvasTab(spec: object): void } };
      };
      w.quilloryStore.getState().newCanvasTab(spec);
    }, spec);
    await page.locator(".qy-canvas-area[data-view]").waitFor();
    await settled(page);
  }

  const settled = (page: Page) =>
    page.locator(".qy-canvas-area[data-sharp]").waitFor({ timeout: 30_000 });

  /** The canvas items at the active tab's history cursor. */
  const items = (page: Page): Promise<Item[]> =>
    page.evaluate(() => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): {
            activeTab(): {
              ink?: {
                cursor: number;
                actions: { add: Item[]; del: Item[] }[];
              };
            };
          };
        };
      };
      const ink = w.quilloryStore.getState().activeTab()?.ink;
      const map = new Map<string, Item>();
      for (const action of ink?.actions.slice(0, ink.cursor) ?? []) {
        const added = new Set(action.add.map((item) => item.id));
        for (const item of action.del)
          if (!added.has(item.id)) map.delete(item.id);
        for (const item of action.add) map.set(item.id, item);
      }
      return [...map.values()];
    });

  const labels = (page: Page): Promise<string[]> =>
    page.evaluate(() => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): {
            activeTab(): {
              ink?: { cursor: number; actions: { label: string }[] };
            };
          };
        };
      };
      const ink = w.quilloryStore.getState().activeTab()?.ink;
      return ink?.actions.slice(0, ink.cursor).map((a) => a.label) ?? [];
    });

  const setTool = (page: Page, tool: string, prefs: object = {}) =>
    page.evaluate(
      ({ tool, prefs }) => {
        const w = window as unknown as {
          quilloryInkTools?: {
            getState(): {
              setTool(tool: string): void;
              setPrefs(prefs: object): void;
            };
          };
        };
        const tools = w.quilloryInkTools!.getState();
        tools.setTool(tool);
        tools.setPrefs(prefs);
      },
      { tool, prefs },
    );

  /** The area's box on the page. */
  const box = async (page: Page) =>
    (await page.locator(".qy-canvas-area").boundingBox())!;

  /** Screen point of a canvas point. */
  async function screen(page: Page, x: number, y: number) {
    const [vx, vy, s] = (await page
      .locator(".qy-canvas-area")
      .getAttribute("data-view"))!
      .split(",")
      .map(Number) as [number, number, number];
    const b = await box(page);
    return { x: b.x + vx + x * s, y: b.y + vy + y * s };
  }

  /** Sends pointer events along canvas points, pressed from the first to the last. */
  async function stroke(
    page: Page,
    points: [number, number][],
    pointer: Pointer = {},
  ) {
    const at = await Promise.all(points.map(([x, y]) => screen(page, x, y)));
    await page.evaluate(
      ({ at, pointer }) => {
        const area = document.querySelector(".qy-canvas-area")!;
        const base = {
          pointerId: pointer.pointerType === "pen" ? 7 : 1,
          pointerType: pointer.pointerType ?? "mouse",
          isPrimary: true,
          bubbles: true,
          cancelable: true,
        };
        const send = (
          type: string,
          p: { x: number; y: number },
          extra: object,
        ) =>
          area.dispatchEvent(
            new PointerEvent(type, {
              ...base,
              clientX: p.x,
              clientY: p.y,
              ...extra,
            }),
          );
        const button = pointer.button ?? 0;
        const buttons = pointer.buttons ?? 1;
        const pressure = pointer.pressure ?? 0.5;
        send("pointerdown", at[0]!, { button, buttons, pressure });
        for (const p of at.slice(1))
          send("pointermove", p, { button: -1, buttons, pressure });
        send("pointerup", at[at.length - 1]!, {
          button,
          buttons: 0,
          pressure: 0,
        });
      },
      { at, pointer },
    );
  }

  const down = (x: number, y0: number, y1: number): [number, number][] =>
    Array.from({ length: 9 }, (_, i) => [x, y0 + ((y1 - y0) * i) / 8]);

  const line = (
    x0: number,
    x1: number,
    y: number,
    n = 20,
  ): [number, number][] =>
    Array.from({ length: n + 1 }, (_, i) => [x0 + ((x1 - x0) * i) / n, y]);

  /** Saves a screenshot of the canvas area as an artifact and returns its pixels. */
  async function shot(page: Page, name: string): Promise<Buffer> {
    await settled(page);
    await page.waitForTimeout(250);
    const png = await page.locator(".qy-canvas-area").screenshot();
    await writeFile(path.join(ARTIFACTS, `${name}.png`), png);
    return png;
  }

  interface Region {
    x0: number;
    y0: number;
    x1: number;
    y1: number;
  }

  /** Dark pixels of a PNG screenshot (within `region` when given), decoded by the page. */
  const inkPixels = (page: Page, png: Buffer, region?: Region) =>
    page.evaluate(
      async ({ data, region }) => {
        const image = await createImageBitmap(
          await (await fetch(`data:image/png;base64,${data}`)).blob(),
        );
        const c = new OffscreenCanvas(image.width, image.height);
        const ctx = c.getContext("2d")!;
        ctx.drawImage(image, 0, 0);
        const px = ctx.getImageData(0, 0, image.width, image.height).data;
        let count = 0;
        let x0 = Infinity,
          y0 = Infinity,
          x1 = -Infinity,
          y1 = -Infinity;
        for (let y = 0; y < image.height; y++) {
          if (region && (y < region.y0 || y > region.y1)) continue;
          for (let x = 0; x < image.width; x++) {
            if (region && (x < region.x0 || x > region.x1)) continue;
            const i = 4 * (y * image.width + x);
            if (px[i]! + px[i + 1]! + px[i + 2]! < 450) {
              count++;
              x0 = Math.min(x0, x);
              y0 = Math.min(y0, y);
              x1 = Math.max(x1, x);
              y1 = Math.max(y1, y);
            }
          }
        }
        return { count, w: x1 - x0 + 1, h: y1 - y0 + 1 };
      },
      { data: png.toString("base64"), region },
    );

  /** Compares two screenshots: the share of pixels that differ by more than antialiasing. */
  const difference = (page: Page, a: Buffer, b: Buffer) =>
    page.evaluate(
      async ({ a, b }) => {
        const read = async (data: string) => {
          const image = await createImageBitmap(
            await (await fetch(`data:image/png;base64,${data}`)).blob(),
          );
          const c = new OffscreenCanvas(image.width, image.height);
          const ctx = c.getContext("2d")!;
          ctx.drawImage(image, 0, 0);
          return ctx.getImageData(0, 0, image.width, image.height).data;
        };
        const [pa, pb] = [await read(a), await read(b)];
        let off = 0;
        for (let i = 0; i < pa.length; i += 4) {
          const d = Math.max(
            Math.abs(pa[i]! - pb[i]!),
            Math.abs(pa[i + 1]! - pb[i + 1]!),
            Math.abs(pa[i + 2]! - pb[i + 2]!),
          );
          if (d > 48) off++;
        }
        return off;
      },
      { a: a.toString("base64"), b: b.toString("base64") },
    );

  /** Shows another tab and this one again: its renderer is disposed and made anew. */
  async function rerender(page: Page) {
    await page.evaluate(() => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): {
            activeId: string;
            newTab(format: string): void;
            setActive(id: string): void;
          };
        };
      };
      const store = w.quilloryStore.getState();
      const id = store.activeId;
      store.newTab("txt");
      w.quilloryStore.getState().setActive(id);
    });
    await page.locator(".qy-canvas-area[data-view]").waitFor();
    await settled(page);
  }

  it("creates canvases from the dialog and keeps the stored choices", async () => {
    const { page } = await start();
    await page.evaluate(() =>
      localStorage.setItem(
        "qy.newCanvas",
        JSON.stringify({
          bg: "letter",
          size: "letter",
          pages: 500,
          orientation: "landscape",
        }),
      ),
    );
    await page.evaluate(() => window.dispatchEvent(new Event("qy:new-canvas")));
    const dialog = page.getByRole("dialog", { name: "New canvas" });
    assert.equal(await dialog.getByLabel("Page count").inputValue(), "100");
    await dialog.getByLabel("Page count").fill("3");
    await dialog.getByRole("button", { name: "Create" }).click();
    await page.locator(".qy-canvas-page").nth(2).waitFor();
    const tab = await page.evaluate(() => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): { activeTab(): { title: string; canvas: object } };
        };
      };
      return w.quilloryStore.getState().activeTab();
    });
    assert.deepEqual(tab.canvas, { bg: "letter", pages: 3, w: 1056, h: 816 });
    assert.match(tab.title, /^Untitled-\d+\.pdf$/);
    assert.equal(
      await page.locator(".qy-status-pages").textContent(),
      "3 pages",
    );
    await page.getByRole("button", { name: "Add page" }).click();
    await page.keyboard.press("Control+z");
    assert.equal(
      await page.locator(".qy-status-pages").textContent(),
      "4 pages",
    );
    await page.close();
  });

  it("draws, erases and undoes with mouse and pen, and settles like a fresh render", async () => {
    const { page } = await start(undefined, { penStyle: "pro", pressure: 100 });
    await canvas(page);
    // A tap makes one round dot.
    await stroke(page, [[-200, -150]]);
    let list = await items(page);
    assert.equal(list.length, 1);
    assert.deepEqual(list[0]!.pts.length, 6);
    const centre = await screen(page, -200, -150);
    const area = await box(page);
    const cx = Math.round(centre.x - area.x);
    const cy = Math.round(centre.y - area.y);
    const dot = await inkPixels(page, await shot(page, "dot"), {
      x0: cx - 10,
      x1: cx + 10,
      y0: cy - 10,
      y1: cy + 10,
    });
    assert.ok(dot.count >= 4, `the dot shows (${dot.count} pixels)`);
    assert.ok(Math.abs(dot.w - dot.h) <= 1, `round dot, ${dot.w} x ${dot.h}`);

    // Pressure changes width: light and heavy pen strokes.
    await stroke(page, line(-200, 200, -60), {
      pointerType: "pen",
      pressure: 0.15,
    });
    await stroke(page, line(-200, 200, 60), {
      pointerType: "pen",
      pressure: 0.95,
    });
    const drawn = await shot(page, "pressure");
    list = await items(page);
    assert.equal(list.length, 3);
    assert.ok(
      list[1]!.pts[2]! < 0.2 && list[2]!.pts[2]! > 0.9,
      "pressure mapped",
    );
    const b = await box(page);
    const across = async (y: number) => {
      const p = await screen(page, 0, y);
      const x = Math.round(p.x - b.x);
      const top = Math.round(p.y - b.y);
      return (
        await inkPixels(page, drawn, {
          x0: x,
          x1: x,
          y0: top - 20,
          y1: top + 20,
        })
      ).count;
    };
    const [thin, thick] = [await across(-60), await across(60)];
    assert.ok(thin >= 1 && thick > thin + 1, `widths ${thin} and ${thick}`);
    // Strokes painted onto finished tiles look as a fresh render of them.
    await rerender(page);
    assert.ok(
      (await difference(page, drawn, await shot(page, "pressure-fresh"))) < 40,
      "no seams or gaps after drawing",
    );

    // Whole-stroke erase, undo; the tiles then equal a fresh render.
    await setTool(page, "eraser", { eraserMode: "stroke" });
    await stroke(page, down(0, 50, 70));
    assert.deepEqual(await labels(page), [
      "Pen stroke",
      "Pen stroke",
      "Pen stroke",
      "Erase",
    ]);
    assert.equal((await items(page)).length, 2);
    await page.keyboard.press("Control+z");
    assert.equal((await items(page)).length, 3);
    const afterUndo = await shot(page, "after-undo");
    await page.keyboard.press("Control+y");
    assert.equal((await items(page)).length, 2);
    const afterRedo = await shot(page, "after-redo");
    await rerender(page);
    assert.ok(
      (await difference(
        page,
        afterRedo,
        await shot(page, "after-redo-fresh"),
      )) < 40,
      "no ghost ink after redo",
    );
    await page.keyboard.press("Control+z");
    assert.equal((await items(page)).length, 3);
    await rerender(page);
    const fresh = await shot(page, "after-undo-fresh");
    assert.ok(
      (await difference(page, afterUndo, fresh)) < 40,
      "no ghost ink or holes after undo",
    );

    // Partial erase through the middle: two pieces replace the stroke.
    await setTool(page, "eraser", { eraserMode: "point" });
    await stroke(page, down(0, -80, -40));
    assert.equal((await labels(page)).at(-1), "Erase part of a stroke");
    assert.equal((await items(page)).length, 4);
    const cut = await shot(page, "partial-erase");
    await rerender(page);
    assert.ok(
      (await difference(page, cut, await shot(page, "partial-erase-fresh"))) <
        40,
    );

    // The right mouse button erases with the pen tool.
    await setTool(page, "pen");
    await stroke(page, down(100, 50, 70), { button: 2, buttons: 2 });
    assert.equal((await labels(page)).at(-1), "Erase part of a stroke");
    await page.close();
  });

  it("draws shapes by drag and by click-click, and drops a gesture cancelled by undo", async () => {
    const { page } = await start();
    await canvas(page);
    await setTool(page, "rect");
    await stroke(page, [
      [0, 0],
      [20, 10],
      [80, 40],
    ]);
    assert.deepEqual(await labels(page), ["Rectangle"]);
    await setTool(page, "arrow");
    await stroke(page, [[100, 100]]);
    const end = await screen(page, 160, 100);
    await page.mouse.move(end.x, end.y);
    await page.mouse.down();
    await page.mouse.up();
    assert.deepEqual(await labels(page), ["Rectangle", "Arrow"]);
    const arrow = (await items(page)).at(-1)!;
    assert.deepEqual(arrow.pts.slice(3, 5).map(Math.round), [160, 100]);

    // Ctrl+Z while erasing: releasing afterwards neither brings the arrow back nor erases.
    await setTool(page, "eraser", { eraserMode: "stroke" });
    const a = await screen(page, 40, -20);
    const b = await screen(page, 40, 60);
    const c = await screen(page, 130, 100);
    await page.evaluate(
      ({ a, b }) => {
        const area = document.querySelector(".qy-canvas-area")!;
        const base = {
          pointerId: 1,
          pointerType: "mouse",
          isPrimary: true,
          bubbles: true,
        };
        area.dispatchEvent(
          new PointerEvent("pointerdown", {
            ...base,
            clientX: a.x,
            clientY: a.y,
            button: 0,
            buttons: 1,
          }),
        );
        area.dispatchEvent(
          new PointerEvent("pointermove", {
            ...base,
            clientX: b.x,
            clientY: b.y,
            button: -1,
            buttons: 1,
          }),
        );
      },
      { a, b },
    );
    await page.keyboard.press("Control+z");
    await page.evaluate(
      ({ c }) => {
        const area = document.querySelector(".qy-canvas-area")!;
        const base = {
          pointerId: 1,
          pointerType: "mouse",
          isPrimary: true,
          bubbles: true,
        };
        area.dispatchEvent(
          new PointerEvent("pointermove", {
            ...base,
            clientX: c.x,
            clientY: c.y,
            button: -1,
            buttons: 1,
          }),
        );
        area.dispatchEvent(
          new PointerEvent("pointerup", {
            ...base,
            clientX: c.x,
            clientY: c.y,
            button: 0,
            buttons: 0,
          }),
        );
      },
      { c },
    );
    assert.deepEqual(await labels(page), ["Rectangle"]);
    assert.deepEqual(
      (await items(page)).map((item) => item.kind),
      ["rect"],
    );
    await page.close();
  });

  it("zooms about the pointer with Ctrl + wheel, within 25 to 1000 %", async () => {
    const { page } = await start();
    await canvas(page, { bg: "letter", pages: 2, w: 816, h: 1056 });
    const b = await box(page);
    const pointer = { x: b.x + 400, y: b.y + 300 };
    const under = async () => {
      const [vx, vy, s] = (await page
        .locator(".qy-canvas-area")
        .getAttribute("data-view"))!
        .split(",")
        .map(Number) as [number, number, number];
      return {
        x: (pointer.x - b.x - vx) / s,
        y: (pointer.y - b.y - vy) / s,
        s,
      };
    };
    const before = await under();
    await page.mouse.move(pointer.x, pointer.y);
    await page.keyboard.down("Control");
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await page.waitForFunction(
      (s) =>
        Number(
          document
            .querySelector(".qy-canvas-area")!
            .getAttribute("data-view")!
            .split(",")[2],
        ) >
        s * 1.3,
      before.s,
    );
    await settled(page);
    const after = await under();
    assert.ok(
      Math.abs(after.x - before.x) < 0.5 && Math.abs(after.y - before.y) < 0.5,
      JSON.stringify({ before, after }),
    );
    await page.keyboard.down("Control");
    for (let i = 0; i < 60; i++) await page.mouse.wheel(0, 100);
    await page.keyboard.up("Control");
    await page.waitForFunction(
      () =>
        document.querySelector(".qy-status-zoom-value")?.textContent === "25%",
    );
    await shot(page, "zoomed-out");
    await page.close();
  });

  it("stores a large pasted picture at 2400 pixels, a small JPEG as it is, takes dropped files, and refuses a broken one", async () => {
    const { page, server } = await start();
    await canvas(page);
    const send = (kind: "big" | "jpeg" | "broken") =>
      page.evaluate(async (kind) => {
        let blob: Blob;
        if (kind === "broken")
          blob = new Blob([new Uint8Array([137, 80, 78, 71, 1, 2, 3])], {
            type: "image/png",
          });
        else {
          const c = new OffscreenCanvas(
            kind === "big" ? 4000 : 1000,
            kind === "big" ? 3000 : 800,
          );
          const ctx = c.getContext("2d")!;
          ctx.fillStyle = "#3a7";
          ctx.fillRect(0, 0, c.width, c.height);
          ctx.fillStyle = "#c33";
          ctx.fillRect(c.width / 4, c.height / 4, c.width / 2, c.height / 2);
          blob = await c.convertToBlob({
            type: kind === "big" ? "image/png" : "image/jpeg",
          });
        }
        const w = window as unknown as { sent?: string };
        w.sent = await new Promise<string>((resolve) => {
          const reader = new FileReader();
          reader.onload = () => resolve(String(reader.result));
          reader.readAsDataURL(blob);
        });
        window.dispatchEvent(
          new CustomEvent("qy-canvas-image", { detail: { blob } }),
        );
      }, kind);
    const sizeOf = (src: string) =>
      page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      }, src);

    await send("big");
    await page.waitForFunction(
      () => document.querySelector(".qy-picture-frame") !== null,
    );
    let pictures = (await items(page)).filter((item) => item.kind === "image");
    assert.equal(pictures.length, 1);
    assert.match(pictures[0]!.src!, /^data:image\/png;base64,/);
    assert.deepEqual(await sizeOf(pictures[0]!.src!), [2400, 1800]);
    assert.deepEqual(await labels(page), ["Add picture"]);
    const loaded = await shot(page, "picture");
    await rerender(page);
    assert.ok(
      (await difference(page, loaded, await shot(page, "picture-fresh"))) < 40,
    );

    await send("jpeg");
    await page.waitForFunction(() => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): { activeTab(): { ink: { cursor: number } } };
        };
      };
      return w.quilloryStore.getState().activeTab().ink.cursor === 2;
    });
    pictures = (await items(page)).filter((item) => item.kind === "image");
    const sent = await page.evaluate(
      () => (window as unknown as { sent: string }).sent,
    );
    assert.equal(pictures[1]!.src, sent);

    // Pictures dropped from the file manager come through the host, at the
    // drop point, each further one 24 pixels right and down; other files are left.
    const png = await page.evaluate(async () => {
      const c = new OffscreenCanvas(300, 200);
      const ctx = c.getContext("2d")!;
      ctx.fillStyle = "#36c";
      ctx.fillRect(0, 0, 300, 200);
      const bytes = new Uint8Array(
        await (await c.convertToBlob({ type: "image/png" })).arrayBuffer(),
      );
      return btoa(String.fromCharCode(...bytes));
    });
    const dropped = ["one.png", "notes.txt", "two.PNG"].map((name) =>
      path.join(dir, name),
    );
    await writeFile(dropped[0]!, Buffer.from(png, "base64"));
    await writeFile(dropped[1]!, "not a picture");
    await writeFile(dropped[2]!, Buffer.from(png, "base64"));
    const area = await box(page);
    const drop = { x: Math.round(area.x + 300), y: Math.round(area.y + 250) };
    const tabsBefore = await page.locator(".qy-tab").count();
    await postTestRoute(page, server, "emit", {
      event: "quillory:drag-drop",
      payload: { paths: dropped, ...drop },
      target: "main",
    });
    await page.waitForFunction(() => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): { activeTab(): { ink: { cursor: number } } };
        };
      };
      return w.quilloryStore.getState().activeTab().ink.cursor === 4;
    });
    const [first, second] = (await items(page)).slice(2);
    const centre = (item: Item) => [
      (item.pts[0]! + item.pts[3]!) / 2,
      (item.pts[1]! + item.pts[4]!) / 2,
    ];
    const [vx, vy, s] = (await page
      .locator(".qy-canvas-area")
      .getAttribute("data-view"))!
      .split(",")
      .map(Number) as [number, number, number];
    const expected = [(300 - vx) / s, (250 - vy) / s];
    assert.deepEqual(centre(first!).map(Math.round), expected.map(Math.round));
    assert.deepEqual(
      centre(second!).map(Math.round),
      expected.map((v) => Math.round(v + 24 / s)),
    );
    assert.equal(await page.locator(".qy-tab").count(), tabsBefore);

    await send("broken");
    await page
      .getByRole("alertdialog")
      .or(page.getByRole("dialog"))
      .getByText("Could not read this image.")
      .waitFor();
    assert.equal((await items(page)).length, 4);
    await page.close();
  });

  it("shows the tool options in the side panel, and asks about flipping black ink when the theme turns", async () => {
    const { page } = await start();
    await canvas(page);
    await stroke(page, line(-150, 150, 0));

    await page.getByRole("button", { name: "Show side panel" }).click();
    const dock = page.locator(".qy-dock-slot.shown");
    await dock.getByRole("group", { name: "Pen options" }).waitFor();
    await page.getByRole("button", { name: "Eraser" }).click();
    await dock.getByRole("group", { name: "Eraser options" }).waitFor();
    await page.getByRole("button", { name: "Hide side panel" }).click();
    await page.locator(".qy-dock-slot").waitFor({ state: "detached" });

    const state = () =>
      page.evaluate(() => {
        const w = window as unknown as {
          quilloryStore: {
            getState(): {
              settings: { inkFlip?: string };
              activeTab(): { canvas: { inkAdapt?: unknown } };
            };
          };
        };
        const store = w.quilloryStore.getState();
        return {
          inkAdapt: store.activeTab().canvas.inkAdapt,
          inkFlip: store.settings.inkFlip,
        };
      });
    const theme = (name: string) =>
      page.evaluate((name) => {
        const w = window as unknown as {
          quilloryStore: { getState(): { setSettings(p: object): void } };
        };
        w.quilloryStore.getState().setSettings({ theme: name });
      }, name);
    /** Light pixels along the stroke: black ink shown as white. */
    const lightInk = async (name: string) => {
      const png = await shot(page, name);
      const a = await screen(page, -100, 0);
      const b = await box(page);
      return page.evaluate(
        async ({ data, x, y }) => {
          const image = await createImageBitmap(
            await (await fetch(`data:image/png;base64,${data}`)).blob(),
          );
          const c = new OffscreenCanvas(image.width, image.height);
          const ctx = c.getContext("2d")!;
          ctx.drawImage(image, 0, 0);
          const px = ctx.getImageData(x, y - 3, 1, 7).data;
          let brightest = 0;
          for (let i = 0; i < px.length; i += 4)
            brightest = Math.max(brightest, px[i]! + px[i + 1]! + px[i + 2]!);
          return brightest > 650;
        },
        {
          data: png.toString("base64"),
          x: Math.round(a.x - b.x),
          y: Math.round(a.y - b.y),
        },
      );
    };

    await theme("classic-dark");
    const toDark = page.getByRole("dialog", {
      name: "Show black ink as white?",
    });
    await toDark.getByRole("button", { name: "Flip" }).click();
    assert.deepEqual(await state(), { inkAdapt: true, inkFlip: undefined });
    assert.ok(await lightInk("flipped-dark"), "black ink shows as white");

    await theme("classic");
    const toLight = page.getByRole("dialog", {
      name: "Show white ink as black?",
    });
    await toLight.getByLabel("Don't ask again").check();
    await toLight.getByRole("button", { name: "Keep" }).click();
    assert.deepEqual(await state(), { inkAdapt: "dark", inkFlip: "keep" });

    // Answered for good: the next switch asks nothing and keeps the look.
    await theme("classic-dark");
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole("dialog").count(), 0);
    assert.deepEqual(await state(), { inkAdapt: "dark", inkFlip: "keep" });
    await page.close();
  });

  it("lets go of the renderer and its bitmaps while a canvas tab is hidden, and paints it anew when shown", async () => {
    const { page } = await start();
    await canvas(page);
    await stroke(page, line(-150, 150, 0));
    await settled(page);
    const stats = () =>
      page.evaluate(() => {
        const w = window as unknown as {
          quilloryCanvasStats(): {
            bytes: number;
            tiles: number;
            renderers: number;
          };
        };
        return w.quilloryCanvasStats();
      });
    /** The renderers' holdings once `count` of them are live (unmounting ends them a moment later). */
    const live = async (count: number) => {
      await page.waitForFunction((count) => {
        const w = window as unknown as {
          quilloryCanvasStats(): { renderers: number };
        };
        return w.quilloryCanvasStats().renderers === count;
      }, count);
      return stats();
    };
    const show = (id: string) =>
      page.evaluate((id) => {
        const w = window as unknown as {
          quilloryStore: { getState(): { setActive(id: string): void } };
        };
        w.quilloryStore.getState().setActive(id);
      }, id);
    const activeId = () =>
      page.evaluate(() => {
        const w = window as unknown as {
          quilloryStore: { getState(): { activeId: string } };
        };
        return w.quilloryStore.getState().activeId;
      });
    const first = await activeId();
    const shown = await live(1);
    assert.ok(shown.tiles > 0 && shown.bytes > 0, JSON.stringify(shown));

    // A second canvas in front: only the shown one keeps a renderer.
    await canvas(page, { bg: "letter", pages: 1, w: 816, h: 1056 });
    const second = await activeId();
    await live(1);

    // A text tab in front: no canvas is shown, nothing is held.
    await page.evaluate(() => {
      const w = window as unknown as {
        quilloryStore: { getState(): { newTab(format: string): void } };
      };
      w.quilloryStore.getState().newTab("txt");
    });
    await page.locator(".qy-canvas-area").waitFor({ state: "detached" });
    assert.deepEqual(await live(0), { bytes: 0, tiles: 0, renderers: 0 });

    // Shown again: a fresh renderer paints the ink where it was.
    await show(first);
    await page.locator(".qy-canvas-area[data-view]").waitFor();
    await settled(page);
    const again = await live(1);
    assert.ok(again.tiles > 0, JSON.stringify(again));
    const b = await box(page);
    const mid = await screen(page, 0, 0);
    const across = await inkPixels(page, await shot(page, "shown-again"), {
      x0: Math.round(mid.x - b.x) - 2,
      x1: Math.round(mid.x - b.x) + 2,
      y0: Math.round(mid.y - b.y) - 8,
      y1: Math.round(mid.y - b.y) + 8,
    });
    assert.ok(across.count > 0, "the stroke shows after the tab comes back");

    // Both canvases side by side are both shown, each with its renderer.
    await page.evaluate((second) => {
      const w = window as unknown as {
        quilloryStore: {
          getState(): { splitTab(id: string, i: number): void };
        };
      };
      w.quilloryStore.getState().splitTab(second, 1);
    }, second);
    await page.locator(".qy-canvas-area[data-view]").nth(1).waitFor();
    await live(2);
    await page.close();
  });

  it("shows the page count of paged canvases only, and the canvas zoom, in the status bar", async () => {
    const { page } = await start();
    const status = page.locator(".qy-statusbar");
    const value = status.locator(".qy-status-zoom-value");
    const zoom = async () =>
      Number(
        (await page
          .locator(".qy-canvas-area")
          .getAttribute("data-view"))!.split(",")[2],
      );
    await canvas(page);
    assert.equal(await status.locator(".qy-status-pages").count(), 0);
    assert.equal(await value.textContent(), "100%");
    const slider = status.getByRole("slider", { name: "Zoom" });
    assert.equal(await slider.getAttribute("min"), "25");
    assert.equal(await slider.getAttribute("max"), "1000");

    // The buttons step the canvas zoom by 10 %; a double click resets it.
    await status.getByRole("button", { name: "Zoom in" }).click();
    await page.waitForFunction(
      () =>
        document.querySelector(".qy-status-zoom-value")?.textContent === "110%",
    );
    assert.ok(Math.abs((await zoom()) - 1.1) < 1e-9);
    await value.dblclick();
    await page.waitForFunction(
      () =>
        document.querySelector(".qy-status-zoom-value")?.textContent === "100%",
    );
    assert.equal(await zoom(), 1);

    // A paged canvas of one page: its count, singular, and its own fitted zoom.
    await canvas(page, { bg: "ruled", pages: 1, w: 816, h: 1056 });
    assert.equal(
      await status.locator(".qy-status-pages").textContent(),
      "1 page",
    );
    assert.equal(
      await value.textContent(),
      `${Math.round((await zoom()) * 100)}%`,
    );
    await page.close();
  });

  it("draws blank, ruled, rough and dark paper, and the infinite canvas's dot grid", async () => {
    const { page } = await start();
    type Rgb = [number, number, number];
    /** The settled area at 100 %: its screenshot's pixels in `rect` (area pixels), as rows. */
    const pixels = async (
      name: string,
      rect: { x: number; y: number; w: number; h: number },
    ): Promise<Rgb[][]> => {
      const png = await shot(page, `paper-${name}`);
      return page.evaluate(
        async ({ data, rect }) => {
          const image = await createImageBitmap(
            await (await fetch(`data:image/png;base64,${data}`)).blob(),
          );
          const c = new OffscreenCanvas(image.width, image.height);
          const ctx = c.getContext("2d")!;
          ctx.drawImage(image, 0, 0);
          const px = ctx.getImageData(rect.x, rect.y, rect.w, rect.h).data;
          const rows: [number, number, number][][] = [];
          for (let y = 0; y < rect.h; y++) {
            const row: [number, number, number][] = [];
            for (let x = 0; x < rect.w; x++) {
              const i = 4 * (y * rect.w + x);
              row.push([px[i]!, px[i + 1]!, px[i + 2]!]);
            }
            rows.push(row);
          }
          return rows;
        },
        { data: png.toString("base64"), rect },
      );
    };
    /** Opens a canvas at 100 % and gives the first page's box within the area. */
    const open = async (spec: object) => {
      await canvas(page, spec);
      await page.evaluate(() =>
        window.dispatchEvent(new CustomEvent("qy-canvas-zoom", { detail: 1 })),
      );
      await page.locator('.qy-canvas-area[data-view$=",1"]').waitFor();
      await settled(page);
      const area = await box(page);
      const sheets = page.locator(".qy-canvas-page");
      const sheet = (await sheets.count())
        ? await sheets.first().boundingBox()
        : null;
      return {
        area,
        page: sheet && {
          x: sheet.x - area.x,
          y: sheet.y - area.y,
          w: sheet.width,
          h: sheet.height,
        },
      };
    };
    const sum = ([r, g, b]: Rgb) => r + g + b;
    const spread = (rows: Rgb[][]) => {
      const all = rows.flat().map(sum);
      const mean = all.reduce((a, b) => a + b, 0) / all.length;
      const sd = Math.sqrt(
        all.reduce((a, b) => a + (b - mean) ** 2, 0) / all.length,
      );
      return { mean, sd, min: Math.min(...all), max: Math.max(...all) };
    };
    const letter = { pages: 1, w: 816, h: 1056 };
    /** A square of the first page, 160 units from its top left corner (clear of rules and margin). */
    const inside = (p: { x: number; y: number }) => ({
      x: Math.round(p.x + 160),
      y: Math.max(8, Math.round(p.y + 160)),
      w: 120,
      h: 120,
    });

    // Blank: even, light paper.
    const blank = await open({ bg: "letter", ...letter });
    const plain = spread(await pixels("blank", inside(blank.page!)));
    assert.ok(
      plain.min > 700 && plain.max - plain.min <= 6,
      JSON.stringify(plain),
    );

    // Dark blank paper.
    const dark = await open({ bg: "letter", ...letter, dark: true });
    const night = spread(await pixels("dark", inside(dark.page!)));
    assert.ok(night.max < 150, JSON.stringify(night));

    // Rough: textured, so not even.
    const rough = await open({ bg: "rough", ...letter });
    const grain = spread(await pixels("rough", inside(rough.page!)));
    assert.ok(grain.sd > 2 && grain.mean > 550, JSON.stringify(grain));

    // Ruled: rules every 32 units from 96, and the red margin line at 96.
    const ruled = await open({ bg: "ruled", ...letter });
    const p = ruled.page!;
    const top = Math.max(0, Math.ceil(p.y));
    const column = await pixels("ruled", {
      x: Math.round(p.x + 200),
      y: top,
      w: 4,
      h: Math.min(400, Math.floor(ruled.area.height) - top),
    });
    const rules = column
      .map((row, y) => ({ y: top + y, dark: sum(row[0]!) < plain.mean - 30 }))
      .filter((row) => row.dark)
      .map((row) => row.y - p.y);
    assert.ok(rules.length >= 6, `rules at ${rules}`);
    for (const y of rules) {
      const off = (y - 96) % 32;
      assert.ok(
        y >= 95 && (Math.abs(off) <= 1 || Math.abs(off - 32) <= 1),
        `a rule at ${y} lies off the 32-unit spacing from 96 (${rules})`,
      );
    }
    const between = Math.round(p.y + 96 + 16);
    const row = (
      await pixels("ruled", {
        x: Math.round(p.x),
        y: between,
        w: 200,
        h: 1,
      })
    )[0]!;
    const red = row
      .map(([r, g, b], x) => ({ x, red: r - Math.max(g, b) > 40 }))
      .filter((pixel) => pixel.red)
      .map((pixel) => pixel.x + Math.round(p.x) - p.x);
    assert.ok(
      red.length >= 1 && red.every((x) => Math.abs(x - 96) <= 1.5),
      `margin at ${red}`,
    );

    // Infinite: a dot grid of 32 pixels at 100 %, the same in every cell.
    const infinite = await open({ bg: "infinite", pages: 1 });
    const grid = await pixels("infinite", {
      x: Math.round(infinite.area.width / 2 - 160),
      y: Math.round(infinite.area.height / 2 - 200),
      w: 128,
      h: 128,
    });
    const ground = grid[0]!.map(sum).sort((a, b) => b - a)[0]!;
    const dots = grid.flat().filter((pixel) => sum(pixel) < ground - 45);
    assert.ok(
      dots.length >= 16 && dots.length <= 16 * 8,
      `${dots.length} dot pixels`,
    );
    for (let y = 0; y < 96; y++)
      for (let x = 0; x < 96; x++) {
        const here = sum(grid[y]![x]!);
        assert.ok(
          Math.abs(here - sum(grid[y]![x + 32]!)) <= 12 &&
            Math.abs(here - sum(grid[y + 32]![x]!)) <= 12,
          `the grid repeats every 32 pixels (at ${x}, ${y})`,
        );
      }
    await page.close();
  });

  it("brings a canvas and its ink back after a restart", async () => {
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await start(configDir);
    await canvas(first.page, { bg: "ruled", pages: 2, w: 816, h: 1056 });
    await stroke(first.page, line(200, 500, 300));
    // The session is written a moment after the change.
    let stored = "";
    for (
      let attempt = 0;
      attempt < 100 && !stored.includes('"canvas"');
      attempt++
    ) {
      await first.page.waitForTimeout(100);
      stored = await readFile(
        path.join(configDir, "session.json"),
        "utf8",
      ).catch(() => "");
    }
    await first.page.waitForTimeout(1500);
    await first.page.close();
    await first.server.stop();

    const second = await start(configDir);
    await second.page.locator(".qy-canvas-area[data-view]").waitFor();
    await settled(second.page);
    const list = await items(second.page);
    assert.equal(list.length, 1);
    assert.equal(list[0]!.kind, "pen");
    assert.equal(
      await second.page.locator(".qy-canvas-page.qy-canvas-ruled").count(),
      2,
    );
    // The ink shows over the paper.
    const restored = await shot(second.page, "restored");
    const b = await box(second.page);
    const mid = await screen(second.page, 350, 300);
    const across = await inkPixels(second.page, restored, {
      x0: Math.round(mid.x - b.x) - 2,
      x1: Math.round(mid.x - b.x) + 2,
      y0: Math.round(mid.y - b.y) - 8,
      y1: Math.round(mid.y - b.y) + 8,
    });
    assert.ok(across.count > 0, "the restored stroke shows on the paper");
    await second.page.close();
  });
});
