/**
 * The pixel size of a picture read from the header of its base64 data URL,
 * without decoding it: a few kilobytes of data can claim a bitmap of
 * gigabytes, and the page only finds out while it decodes. The format is
 * told by its signature, as the browser's decoder does, not by the URL's
 * declared type.
 */

/** Longest side, in pixels, of any picture placed on a canvas: pictures are scaled to it when inserted. */
export const PICTURE_MAX_SIDE = 2400;

/** Segments or frames read before giving up on a header that never ends. */
const MAX_BLOCKS = 65_536;

export interface PixelSize {
  readonly w: number;
  readonly h: number;
}

const DIGITS = new Int16Array(128).fill(-1);
"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  .split("")
  .forEach((c, i) => (DIGITS[c.charCodeAt(0)] = i));

/** Random access to the bytes of base64 text, decoding only the groups read. */
class Base64Bytes {
  readonly length: number;

  constructor(
    private readonly text: string,
    private readonly start: number,
  ) {
    let end = text.length;
    while (end > start && text.charCodeAt(end - 1) === 61 /* = */) end--;
    this.length = Math.floor(((end - start) * 3) / 4);
  }

  /** The byte at `i`, or -1 beyond the end. */
  at(i: number): number {
    if (i < 0 || i >= this.length) return -1;
    const group = this.start + Math.floor(i / 3) * 4;
    let value = 0;
    for (let k = 0; k < 4; k++) {
      const code = this.text.charCodeAt(group + k);
      value = (value << 6) | Math.max(0, DIGITS[code] ?? 0);
    }
    return (value >> (16 - 8 * (i % 3))) & 255;
  }

  /** Unsigned integer of `count` bytes at `i`; NaN when any lies beyond the end. */
  uint(i: number, count: number, littleEndian: boolean): number {
    let value = 0;
    for (let k = 0; k < count; k++) {
      const byte = this.at(littleEndian ? i + count - 1 - k : i + k);
      if (byte < 0) return Number.NaN;
      value = value * 256 + byte;
    }
    return value;
  }

  matches(i: number, signature: readonly number[]): boolean {
    return signature.every((byte, k) => this.at(i + k) === byte);
  }

  ascii(i: number, text: string): boolean {
    return this.matches(
      i,
      [...text].map((c) => c.charCodeAt(0)),
    );
  }
}

type Reader = (b: Base64Bytes) => PixelSize | null;

const size = (w: number, h: number): PixelSize | null =>
  Number.isFinite(w) && Number.isFinite(h) ? { w, h } : null;

const png: Reader = (b) =>
  b.matches(0, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]) &&
  b.ascii(12, "IHDR")
    ? size(b.uint(16, 4, false), b.uint(20, 4, false))
    : null;

/** Start-of-frame markers carry the size; DHT, JPG and DAC share their range but do not. */
const isStartOfFrame = (marker: number) =>
  marker >= 0xc0 &&
  marker <= 0xcf &&
  marker !== 0xc4 &&
  marker !== 0xc8 &&
  marker !== 0xcc;

const jpeg: Reader = (b) => {
  if (!b.matches(0, [0xff, 0xd8])) return null;
  let p = 2;
  for (let blocks = 0; blocks < MAX_BLOCKS; blocks++) {
    if (b.at(p) !== 0xff) return null;
    while (b.at(p + 1) === 0xff) p++;
    const marker = b.at(p + 1);
    if (marker < 0 || marker === 0xd9 || marker === 0xda) return null;
    if ((marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      p += 2;
      continue;
    }
    if (isStartOfFrame(marker))
      return size(b.uint(p + 7, 2, false), b.uint(p + 5, 2, false));
    const length = b.uint(p + 2, 2, false);
    if (!(length >= 2)) return null;
    p += 2 + length;
  }
  return null;
};

/** Skips a chain of GIF data sub-blocks at `p`; the position after it, or -1. */
function skipSubBlocks(b: Base64Bytes, p: number): number {
  for (;;) {
    const length = b.at(p);
    if (length < 0) return -1;
    p += 1 + length;
    if (length === 0) return p;
  }
}

/** The logical screen, grown to any frame that reaches past it (decoders grow it too). */
const gif: Reader = (b) => {
  if (!b.ascii(0, "GIF87a") && !b.ascii(0, "GIF89a")) return null;
  let w = b.uint(6, 2, true);
  let h = b.uint(8, 2, true);
  const flags = b.at(10);
  let p = 13 + (flags & 0x80 ? 3 * 2 ** ((flags & 7) + 1) : 0);
  for (let blocks = 0; blocks < MAX_BLOCKS; blocks++) {
    const kind = b.at(p);
    if (kind === 0x3b || kind < 0) return size(w, h);
    if (kind === 0x21) {
      p = skipSubBlocks(b, p + 2);
    } else if (kind === 0x2c) {
      w = Math.max(w, b.uint(p + 1, 2, true) + b.uint(p + 5, 2, true));
      h = Math.max(h, b.uint(p + 3, 2, true) + b.uint(p + 7, 2, true));
      const local = b.at(p + 9);
      p += 10 + (local & 0x80 ? 3 * 2 ** ((local & 7) + 1) : 0);
      p = skipSubBlocks(b, p + 1);
    } else return null;
    if (p < 0) return size(w, h);
  }
  return null;
};

const webp: Reader = (b) => {
  if (!b.ascii(0, "RIFF") || !b.ascii(8, "WEBP")) return null;
  if (b.ascii(12, "VP8 "))
    return b.matches(23, [0x9d, 0x01, 0x2a])
      ? size(b.uint(26, 2, true) & 0x3fff, b.uint(28, 2, true) & 0x3fff)
      : null;
  if (b.ascii(12, "VP8L")) {
    if (b.at(20) !== 0x2f) return null;
    const bits = b.uint(21, 4, true);
    return size((bits & 0x3fff) + 1, (Math.floor(bits / 2 ** 14) & 0x3fff) + 1);
  }
  if (b.ascii(12, "VP8X"))
    return size(b.uint(24, 3, true) + 1, b.uint(27, 3, true) + 1);
  return null;
};

const bmp: Reader = (b) => {
  if (!b.ascii(0, "BM")) return null;
  const header = b.uint(14, 4, true);
  if (header === 12) return size(b.uint(18, 2, true), b.uint(20, 2, true));
  const w = b.uint(18, 4, true) | 0;
  const h = b.uint(22, 4, true) | 0;
  // A negative height means rows run top-down; a negative width is no picture.
  return w >= 0 ? size(w, Math.abs(h)) : null;
};

const READERS: readonly Reader[] = [png, jpeg, gif, webp, bmp];

/** The pixel size a data URL's picture decodes to, or null when its header cannot be read. */
export function pictureSize(dataUrl: string): PixelSize | null {
  const comma = dataUrl.indexOf(",");
  if (comma < 0) return null;
  const bytes = new Base64Bytes(dataUrl, comma + 1);
  for (const read of READERS) {
    const found = read(bytes);
    if (found) return found;
  }
  return null;
}

/** Whether the picture's header names a size the canvas takes: 1 to `PICTURE_MAX_SIDE` pixels a side. */
export function pictureFits(dataUrl: string): boolean {
  const found = pictureSize(dataUrl);
  return (
    !!found &&
    found.w >= 1 &&
    found.h >= 1 &&
    found.w <= PICTURE_MAX_SIDE &&
    found.h <= PICTURE_MAX_SIDE
  );
}
