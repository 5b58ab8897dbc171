/**
 * Ink drawn on a real 2D canvas: each pen style covers its samples and
 * leaves the paper beyond its width untouched.
 */
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { openInkPage } from "./inkModule.js";
import { startTestServer, type TestServer } from "./server.js";

interface Coverage {
  /** Alpha at each sample of the stroke. */
  readonly onSamples: number[];
  /** Alpha at points well beyond the stroke's width. */
  readonly beyond: number[];
}

type InkWindow = Window & {
  quilloryInk: {
    paintItem(
      ctx: CanvasRenderingContext2D,
      item: object,
      adapt: null,
      pages: null,
      onPicture?: () => void,
    ): void;
    WetInk: new () => {
      begin(
        item: object,
        layer: {
          element: HTMLElement;
          view: { x: number; y: number; s: number };
        },
        adapt: null,
        clip: null,
      ): boolean;
    };
  };
};

/** A wavy stroke across a 300 x 120 canvas. */
function wave(): number[] {
  const pts: number[] = [];
  for (let i = 0; i < 150; i++)
    pts.push(
      30 + i * 1.6,
      60 + 25 * Math.sin(i / 15),
      0.4 + 0.6 * Math.abs(Math.sin(i / 20)),
    );
  return pts;
}

describe("ink on a real canvas", { timeout: 120_000 }, () => {
  let server: TestServer;
  let browser: Browser;
  let page: Page;

  before(async () => {
    server = await startTestServer();
    browser = await launchBrowser();
    page = await openInkPage(browser, server);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  function paint(item: object, size: number): Promise<Coverage> {
    return page.evaluate(
      ({ item, size }) => {
        const ink = (window as unknown as InkWindow).quilloryInk;
        const canvas = document.createElement("canvas");
        canvas.width = 300;
        canvas.height = 120;
        const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
        ink.paintItem(ctx, item, null, null);
        const pts = (item as { pts: number[] }).pts;
        const alpha = (x: number, y: number) =>
          ctx.getImageData(Math.round(x), Math.round(y), 1, 1).data[3]!;
        const onSamples: number[] = [];
        const beyond: number[] = [];
        // Every fifth sample, skipping the tapered ends, and points off to both sides of it.
        for (let i = 10; i < pts.length / 3 - 10; i += 5) {
          const [x, y] = [pts[i * 3]!, pts[i * 3 + 1]!];
          const [nx, ny] = [
            pts[i * 3 + 3]! - pts[i * 3 - 3]!,
            pts[i * 3 + 4]! - pts[i * 3 - 2]!,
          ];
          const len = Math.hypot(nx, ny);
          const off = size + 4;
          onSamples.push(alpha(x, y));
          beyond.push(
            alpha(x - (ny / len) * off, y + (nx / len) * off),
            alpha(x + (ny / len) * off, y - (nx / len) * off),
          );
        }
        return { onSamples, beyond };
      },
      { item, size },
    );
  }

  const base = { id: "s", pts: wave(), color: "#1B1B1B", size: 6, opacity: 1 };
  const cases = [
    {
      name: "basic pen",
      item: { ...base, kind: "pen", style: "basic" },
      alpha: [250, 255],
    },
    {
      name: "pro pen",
      item: { ...base, kind: "pen", style: "pro" },
      alpha: [250, 255],
    },
    // The nib is an eighth of its size thick across its slant, so edges are soft there.
    {
      name: "calligraphy pen",
      item: { ...base, kind: "pen", style: "calligraphy", size: 12 },
      alpha: [120, 255],
    },
    {
      name: "highlighter",
      item: { ...base, kind: "highlighter", size: 12, opacity: 0.4 },
      alpha: [95, 110],
    },
  ];

  for (const { name, item, alpha } of cases) {
    it(`${name} covers its samples and nothing beyond its width`, async () => {
      const { onSamples, beyond } = await paint(item, item.size);
      for (const a of onSamples)
        assert.ok(
          a >= alpha[0]! && a <= alpha[1]!,
          `alpha ${a} on a sample of ${name}`,
        );
      assert.deepEqual(
        beyond,
        beyond.map(() => 0),
      );
    });
  }

  it("paints a cropped, turned picture once it has loaded", async () => {
    const pixels = await page.evaluate(async () => {
      const ink = (window as unknown as InkWindow).quilloryInk;
      // A 40 x 20 picture: left half red, right half blue.
      const source = document.createElement("canvas");
      source.width = 40;
      source.height = 20;
      const sctx = source.getContext("2d")!;
      sctx.fillStyle = "#ff0000";
      sctx.fillRect(0, 0, 20, 20);
      sctx.fillStyle = "#0000ff";
      sctx.fillRect(20, 0, 20, 20);
      const canvas = document.createElement("canvas");
      canvas.width = 100;
      canvas.height = 100;
      const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
      // The left half is cropped away and the rest turned a quarter: a 20 x 20 blue box at (40, 40).
      const item = {
        id: "p",
        kind: "image",
        pts: [40, 40, 0.5, 60, 60, 0.5],
        color: "#000000",
        size: 0,
        opacity: 1,
        src: source.toDataURL("image/png"),
        crop: { l: 50, t: 0, r: 0, b: 0 },
        rot: 1,
      };
      await new Promise<void>((resolve) =>
        ink.paintItem(ctx, item, null, null, resolve),
      );
      ink.paintItem(ctx, item, null, null);
      const at = (x: number, y: number) =>
        Array.from(ctx.getImageData(x, y, 1, 1).data);
      return {
        inside: at(50, 50),
        corner: at(42, 42),
        outside: [at(35, 50), at(65, 50), at(50, 35), at(50, 65)],
      };
    });
    assert.deepEqual(pixels.inside, [0, 0, 255, 255]);
    assert.deepEqual(pixels.corner, [0, 0, 255, 255]);
    assert.deepEqual(
      pixels.outside,
      pixels.outside.map(() => [0, 0, 0, 0]),
    );
  });

  it("shows a stroke in progress on the wet-ink canvas", async () => {
    const painted = await page.evaluate(async (pts) => {
      const ink = (window as unknown as InkWindow).quilloryInk;
      const host = document.createElement("div");
      Object.assign(host.style, {
        position: "fixed",
        left: "0",
        top: "0",
        width: "300px",
        height: "120px",
      });
      document.body.appendChild(host);
      const wet = new ink.WetInk();
      const used = wet.begin(
        {
          id: "w",
          kind: "pen",
          style: "basic",
          pts,
          color: "#E5252A",
          size: 6,
          opacity: 1,
        },
        { element: host, view: { x: 0, y: 0, s: 1 } },
        null,
        null,
      );
      const canvas =
        host.querySelector<HTMLCanvasElement>("canvas.qy-ink-wet")!;
      const ratio = canvas.width / 300;
      const copy = document.createElement("canvas");
      copy.width = canvas.width;
      copy.height = canvas.height;
      const ctx = copy.getContext("2d")!;
      ctx.drawImage(canvas, 0, 0);
      const [x, y] = [pts[60 * 3]!, pts[60 * 3 + 1]!];
      return {
        used,
        pixel: Array.from(
          ctx.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1)
            .data,
        ),
      };
    }, wave());
    assert.equal(painted.used, true);
    assert.deepEqual(painted.pixel, [0xe5, 0x25, 0x2a, 255]);
  });
});
