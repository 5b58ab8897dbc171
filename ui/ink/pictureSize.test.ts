import { describe, expect, it } from "vitest";
import { parseInk } from "./parse";
import { pictureFor } from "./paint";
import { PICTURE_MAX_SIDE, pictureSize } from "./pictureSize";
import { picture } from "./testItems";

const ascii = (text: string) => [...text].map((c) => c.charCodeAt(0));
const le = (value: number, bytes: number) =>
  Array.from({ length: bytes }, (_, k) => (value >>> (8 * k)) & 255);
const be = (value: number, bytes: number) => le(value, bytes).reverse();

const url = (type: string, bytes: readonly number[]) =>
  `data:image/${type};base64,${btoa(String.fromCharCode(...bytes))}`;

/** Only the headers: enough for the size, never a whole picture. */
const headers = {
  png: (w: number, h: number) => [
    0x89,
    ...ascii("PNG\r\n\x1a\n"),
    ...be(13, 4),
    ...ascii("IHDR"),
    ...be(w, 4),
    ...be(h, 4),
    8,
    6,
    0,
    0,
    0,
    ...be(0, 4),
  ],
  // An application segment, fill bytes, a Huffman table (whose marker sits among the frame markers), then a progressive frame.
  jpeg: (w: number, h: number) => [
    0xff,
    0xd8,
    0xff,
    0xe0,
    ...be(16, 2),
    ...ascii("JFIF\0"),
    ...Array<number>(9).fill(1),
    0xff,
    0xff,
    0xc4,
    ...be(5, 2),
    0,
    0,
    0,
    0xff,
    0xc2,
    ...be(17, 2),
    8,
    ...be(h, 2),
    ...be(w, 2),
    3,
  ],
  // An extension, then a frame reaching past the logical screen, which decoders grow to hold it.
  gif: (w: number, h: number) => [
    ...ascii("GIF89a"),
    ...le(w - 10, 2),
    ...le(h, 2),
    0x80,
    0,
    0,
    ...Array<number>(6).fill(0),
    0x21,
    0xf9,
    4,
    0,
    0,
    0,
    0,
    0,
    0x2c,
    ...le(10, 2),
    ...le(0, 2),
    ...le(w - 10, 2),
    ...le(h, 2),
    0,
    2,
    2,
    0x4c,
    0x01,
    0,
    0x3b,
  ],
  webpLossy: (w: number, h: number) => [
    ...ascii("RIFF"),
    ...le(30, 4),
    ...ascii("WEBPVP8 "),
    ...le(18, 4),
    0,
    0,
    0,
    0x9d,
    0x01,
    0x2a,
    ...le(w, 2),
    ...le(h, 2),
  ],
  webpLossless: (w: number, h: number) => [
    ...ascii("RIFF"),
    ...le(30, 4),
    ...ascii("WEBPVP8L"),
    ...le(5, 4),
    0x2f,
    ...le((w - 1) | ((h - 1) << 14), 4),
  ],
  webpExtended: (w: number, h: number) => [
    ...ascii("RIFF"),
    ...le(30, 4),
    ...ascii("WEBPVP8X"),
    ...le(10, 4),
    0,
    0,
    0,
    0,
    ...le(w - 1, 3),
    ...le(h - 1, 3),
  ],
  // Rows stored top-down give a negative height.
  bmp: (w: number, h: number) => [
    ...ascii("BM"),
    ...le(0, 12),
    ...le(40, 4),
    ...le(w, 4),
    ...le(-h, 4),
  ],
};

describe("picture sizes from headers", () => {
  it.each(Object.entries(headers))("reads a %s header", (_name, header) => {
    // The declared type does not matter: decoders go by the signature.
    expect(pictureSize(url("png", header(640, 480)))).toEqual({
      w: 640,
      h: 480,
    });
    expect(pictureSize(url("png", header(3000, 20)))).toEqual({
      w: 3000,
      h: 20,
    });
  });

  it.each([
    { name: "an unknown format", bytes: ascii("<svg></svg>") },
    { name: "a cut-off PNG", bytes: headers.png(10, 10).slice(0, 18) },
    {
      name: "a JPEG without a frame",
      bytes: headers.jpeg(10, 10).slice(0, 28),
    },
    { name: "nothing", bytes: [] },
  ])("reads no size from $name", ({ bytes }) => {
    expect(pictureSize(url("png", bytes))).toBeNull();
  });

  const pictureItem = (src: string) => ({ ...picture("p"), src });
  it.each([
    {
      name: "at the limit",
      w: PICTURE_MAX_SIDE,
      h: PICTURE_MAX_SIDE,
      kept: true,
    },
    { name: "a pixel too wide", w: PICTURE_MAX_SIDE + 1, h: 1, kept: false },
    { name: "20000 x 20000", w: 20_000, h: 20_000, kept: false },
    { name: "empty", w: 0, h: 10, kept: false },
  ])("takes a picture $name only when a canvas holds it", ({ w, h, kept }) => {
    for (const [format, header] of Object.entries(headers)) {
      // An empty picture is tried as PNG only; WebP sizes have 14 bits.
      if (
        (w < 1 && format !== "png") ||
        (format.startsWith("webp") && w > 16_384)
      )
        continue;
      const src = url("png", header(w, h));
      const ink = parseInk({
        actions: [{ id: "a", add: [pictureItem(src)], del: [] }],
      });
      expect(ink.actions[0]!.add.length === 1).toBe(kept);
      if (!kept) expect(pictureFor(src, () => undefined)).toBeNull();
    }
  });
});
