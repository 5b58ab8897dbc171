import { describe, expect, it } from "vitest";
import {
  DEFAULT_ATTRIBUTES,
  IMAGE_SIZES,
  readImageTitle,
  writeImageTitle,
  type ImageAlign,
  type ImageAttributes,
} from "./imageTitle";

const attrs = (fields: Partial<ImageAttributes>): ImageAttributes => ({
  ...DEFAULT_ATTRIBUTES,
  ...fields,
});

describe("reading an image title", () => {
  it.each<[string, Partial<ImageAttributes>]>([
    ["", {}],
    ["A plain title; with: colons", { title: "A plain title; with: colons" }],
    ["quillory-title:Caf%C3%A9%3B%20x", { title: "Café; x" }],
    ["quillory-title:100%", { title: "100%" }],
    ["quillory-align:center", { align: "center" }],
    ["quillory-align:middle", {}],
    ["quillory-size:50", { size: 50 }],
    ["quillory-size:45", {}],
    ["quillory-width:320.6", { width: 321 }],
    ["quillory-width:20", {}],
    ["quillory-width:4097", {}],
    ["quillory-width:", {}],
    ["quillory-crop:10,0,10,5.5", { crop: { l: 10, t: 0, r: 10, b: 5.5 } }],
    ["quillory-crop:50,0,50,0", {}],
    ["quillory-crop:0,60,0,37", {}],
    ["quillory-crop:-1,0,0,0", {}],
    ["quillory-crop:100,0,0,0", {}],
    ["quillory-crop:1,2,3", {}],
    ["quillory-crop:1,x,3,4", {}],
    ["quillory-ratio:1.5", { ratio: 1.5, crop: { l: 0, t: 0, r: 0, b: 0 } }],
    ["quillory-ratio:0.05", {}],
    ["quillory-ratio:20", {}],
    ["quillory-rotate:-90", { rotate: 270 }],
    ["quillory-rotate:720.4", { rotate: 0 }],
    ["quillory-rotate:44.6", { rotate: 45 }],
    ["quillory-rotate:Infinity", {}],
    ["quillory-pos:-5,20.4", { pos: { x: 0, y: 20 } }],
    ["quillory-pos:5", {}],
    ["quillory-prev:right", { prevAlign: "right" }],
    ["quillory-prev:sticker", {}],
    ["quillory-z:1200", { z: 999 }],
    ["quillory-z:-3", { z: 0 }],
    ["quillory-z:2.5", { z: 3 }],
    [
      "quillory-align:left;bogus;quillory-colour:red;size:50",
      { align: "left" },
    ],
    [
      "quillory-align:sticker; quillory-width:200 ;quillory-pos:10,20;quillory-z:4",
      { align: "sticker", width: 200, pos: { x: 10, y: 20 }, z: 4 },
    ],
  ])("%j", (raw, expected) => {
    expect(readImageTitle(raw)).toEqual(attrs(expected));
  });
});

describe("writing an image title", () => {
  it.each<[Partial<ImageAttributes>, string]>([
    [{}, ""],
    [{ title: 'a; b:c "d"' }, "quillory-title:a%3B%20b%3Ac%20%22d%22"],
    [
      {
        align: "center",
        width: 320,
        crop: { l: 10, t: 0, r: 10, b: 5.5 },
      },
      "quillory-align:center;quillory-width:320;quillory-crop:10,0,10,5.5",
    ],
    [
      {
        title: "t",
        align: "sticker",
        size: 50,
        width: 100,
        crop: { l: 1, t: 2, r: 3, b: 4 },
        ratio: 1.25,
        rotate: 15,
        pos: { x: 3, y: 4 },
        z: 2,
        prevAlign: "left",
      },
      "quillory-title:t;quillory-align:sticker;quillory-size:50;quillory-width:100;" +
        "quillory-crop:1,2,3,4;quillory-ratio:1.25;quillory-rotate:15;" +
        "quillory-pos:3,4;quillory-z:2;quillory-prev:left",
    ],
    [{ rotate: 360 }, ""],
    [{ rotate: -90 }, "quillory-rotate:270"],
    [{ width: 10 }, "quillory-width:32"],
    [{ width: 5000.4 }, "quillory-width:4096"],
    [{ crop: { l: 0, t: 0, r: 0, b: 0 } }, ""],
    [
      { crop: { l: 0, t: 0, r: 0, b: 0 }, ratio: 2 },
      "quillory-crop:0,0,0,0;quillory-ratio:2",
    ],
    [{ ratio: 2 }, ""],
    [
      { crop: { l: 1.26, t: 0.04, r: 0, b: 0 }, ratio: 1.23456 },
      "quillory-crop:1.3,0,0,0;quillory-ratio:1.235",
    ],
    // Clamped into what the reader accepts.
    [
      { crop: { l: 60, t: 99.99, r: 50, b: -2 }, ratio: 25 },
      "quillory-crop:46.9,96.9,50,0;quillory-ratio:19.999",
    ],
    [
      { crop: { l: 0, t: 0, r: 5, b: 0 }, ratio: 0.01 },
      "quillory-crop:0,0,5,0;quillory-ratio:0.051",
    ],
    [{ align: "sticker", z: 1500 }, "quillory-align:sticker;quillory-z:999"],
    [
      { align: "sticker", pos: { x: -4, y: 7.6 }, z: 0 },
      "quillory-align:sticker;quillory-pos:0,8",
    ],
    // Position and layer belong to stickers only; prev only to inline images and stickers.
    [{ align: "left", pos: { x: 1, y: 1 }, z: 3 }, "quillory-align:left"],
    [{ align: "right", prevAlign: "center" }, "quillory-align:right"],
    [{ prevAlign: "center" }, "quillory-prev:center"],
  ])("%j", (fields, expected) => {
    const written = writeImageTitle(attrs(fields));
    expect(written).toBe(expected);
    // What is written reads back as written.
    expect(writeImageTitle(readImageTitle(written))).toBe(written);
  });

  it("survives a lone surrogate in the title", () => {
    expect(writeImageTitle(attrs({ title: "a\ud800b" }))).toBe(
      "quillory-title:a%EF%BF%BDb",
    );
  });
});

/** A small seeded generator, so a failing record can be reproduced. */
function generator(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (low: number, high: number) =>
    low + Math.floor(next() * (high - low + 1));
  const pick = <T>(items: readonly T[]): T => items[int(0, items.length - 1)]!;
  const maybe = <T>(make: () => T): T | undefined =>
    next() < 0.5 ? make() : undefined;
  return { int, pick, maybe };
}

const TITLE_CHARS = [
  "a",
  " ",
  ";",
  ":",
  "%",
  '"',
  "\\",
  "é",
  "😀",
  "quillory-",
];

function randomAttributes(seed: number): ImageAttributes {
  const g = generator(seed);
  const align = g.pick<ImageAlign>([
    "inline",
    "left",
    "center",
    "right",
    "sticker",
  ]);
  const tenths = (high: number) => g.int(0, high * 10) / 10;
  const crop = g.maybe(() => {
    const l = tenths(60);
    const t = tenths(60);
    return { l, t, r: tenths(96.8 - l), b: tenths(96.8 - t) };
  });
  const ratio = crop && g.maybe(() => g.int(52, 19998) / 1000);
  const sticker = align === "sticker";
  const fields: Partial<ImageAttributes> = {
    title: Array.from({ length: g.int(0, 6) }, () => g.pick(TITLE_CHARS)).join(
      "",
    ),
    align,
    size: g.pick(IMAGE_SIZES),
    width: g.maybe(() => g.int(32, 4096)),
    // A crop of zeros is only kept with a ratio.
    crop:
      crop && (ratio !== undefined || Object.values(crop).some((v) => v !== 0))
        ? crop
        : undefined,
    ratio,
    rotate: g.int(0, 359),
    pos: sticker
      ? g.maybe(() => ({ x: g.int(0, 3000), y: g.int(0, 9000) }))
      : undefined,
    z: sticker ? g.int(0, 999) : 0,
    prevAlign:
      align === "inline" || sticker
        ? g.maybe(() => g.pick(["left", "center", "right"] as const))
        : undefined,
  };
  const defined = Object.fromEntries(
    Object.entries(fields).filter(([, v]) => v !== undefined),
  );
  return attrs(defined);
}

describe("title round trip", () => {
  it("reads back every record it writes", () => {
    for (let seed = 1; seed <= 2000; seed++) {
      const record = randomAttributes(seed);
      expect(readImageTitle(writeImageTitle(record)), `seed ${seed}`).toEqual(
        record,
      );
    }
  });
});
