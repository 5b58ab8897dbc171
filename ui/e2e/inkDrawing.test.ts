/**
 * Ink drawn on a real 2D canvas: each pen style covers its samples and
 * leaves the paper beyond its width untouched; pictures are sized from their
 * headers as the browser decodes them, and a picture too large for a canvas
 * is never decoded.
 */
import assert from "node:assert/strict";
import { crc32, deflateSync } from "node:zlib";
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
    pictureSize(src: string): { w: number; h: number } | null;
    parseInk(value: unknown): { actions: { add: unknown[] }[] };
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

/** A black-and-white PNG of any size: one bit a pixel, all zero, so it deflates to almost nothing. */
function blankPng(w: number, h: number): string {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(body));
    return Buffer.concat([head, body, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([1, 0, 0, 0, 0], 8);
  const rows = Buffer.alloc((1 + Math.ceil(w / 8)) * h);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  return `data:image/png;base64,${png.toString("base64")}`;
}

/** A 24-bit BMP, rows bottom-up and padded to four bytes. */
function blankBmp(w: number, h: number): string {
  const row = Math.ceil((w * 3) / 4) * 4;
  const file = Buffer.alloc(54 + row * h);
  file.write("BM", 0, "ascii");
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(w, 18);
  file.writeInt32LE(h, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  file.writeUInt32LE(row * h, 34);
  return `data:image/bmp;base64,${file.toString("base64")}`;
}

/** A GIF of one colour: every pixel the first palette entry, coded with 2-bit LZW (clear, pixels, end). */
function blankGif(w: number, h: number): string {
  const head = Buffer.from([
    ...Buffer.from("GIF89a", "ascii"),
    w & 255,
    w >> 8,
    h & 255,
    h >> 8,
    0x80,
    0,
    0,
    0,
    0,
    0,
    255,
    255,
    255,
  ]);
  const frame = Buffer.from([
    0x2c,
    0,
    0,
    0,
    0,
    w & 255,
    w >> 8,
    h & 255,
    h >> 8,
    0,
    2,
  ]);
  // Too few codes for every pixel: decoders leave the rest empty, the size stands.
  const data = Buffer.from([2, 0x44, 0x01, 0, 0x3b]);
  return `data:image/gif;base64,${Buffer.concat([head, frame, data]).toString("base64")}`;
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

  it("reads picture sizes as the browser decodes them", async () => {
    const made = [blankPng(37, 23), blankBmp(5, 3), blankGif(7, 4)];
    const found = await page.evaluate(async (made) => {
      const ink = (window as unknown as InkWindow).quilloryInk;
      const canvas = document.createElement("canvas");
      canvas.width = 41;
      canvas.height = 29;
      const ctx = canvas.getContext("2d")!;
      const urls = [
        ...made,
        canvas.toDataURL("image/png"),
        canvas.toDataURL("image/webp"),
        canvas.toDataURL("image/webp", 1),
      ];
      ctx.fillStyle = "#13A10E";
      ctx.fillRect(0, 0, 41, 29);
      urls.push(
        canvas.toDataURL("image/jpeg"),
        canvas.toDataURL("image/webp"),
        canvas.toDataURL("image/webp", 1),
      );
      return Promise.all(
        urls.map(async (src) => {
          const image = new Image();
          image.src = src;
          await image.decode();
          return {
            kind: src.slice(0, 40),
            header: ink.pictureSize(src),
            decoded: { w: image.naturalWidth, h: image.naturalHeight },
          };
        }),
      );
    }, made);
    for (const { kind, header, decoded } of found)
      assert.deepEqual(header, decoded, kind);
  });

  it("never decodes a picture larger than a canvas takes", async () => {
    const huge = blankPng(20_000, 20_000);
    // Small as data: its length alone says nothing of its size.
    assert.ok(huge.length < 100_000);
    const outcome = await page.evaluate(
      async ({ huge, fits }) => {
        const ink = (window as unknown as InkWindow).quilloryInk;
        const Original = window.Image;
        let created = 0;
        window.Image = class extends Original {
          constructor(width?: number, height?: number) {
            super(width, height);
            created++;
          }
        };
        const ctx = document.createElement("canvas").getContext("2d")!;
        const item = (src: string) => ({
          id: "p",
          kind: "image",
          pts: [0, 0, 0.5, 40, 40, 0.5],
          color: "#000000",
          size: 0,
          opacity: 1,
          src,
        });
        const kept = (src: string) =>
          ink.parseInk({ actions: [{ id: "a", add: [item(src)], del: [] }] })
            .actions[0]!.add.length;
        ink.paintItem(ctx, item(huge), null, null, () => undefined);
        const hugeCreated = created;
        await new Promise<void>((resolve) =>
          ink.paintItem(ctx, item(fits), null, null, resolve),
        );
        window.Image = Original;
        return {
          hugeCreated,
          fitsCreated: created - hugeCreated,
          kept: [kept(huge), kept(fits)],
        };
      },
      { huge, fits: blankPng(2400, 2400) },
    );
    assert.deepEqual(outcome, { hugeCreated: 0, fitsCreated: 1, kept: [0, 1] });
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
