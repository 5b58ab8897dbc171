/**
 * The title of a Markdown image: the user's own title, or, when it starts
 * with `quillory-`, items `key:value` separated by `;` that carry the image's
 * layout (alignment, size, width, crop, rotation, sticker position and
 * layer). Other programs show such an image as an ordinary picture.
 */

export type ImageAlign = "inline" | "left" | "center" | "right" | "sticker";
export type BlockAlign = "left" | "center" | "right";

export const IMAGE_SIZES = [25, 33, 50, 67, 80, 100, 150, 200] as const;
export type ImageSize = (typeof IMAGE_SIZES)[number];

/** Percent of the natural width and height removed at each side. */
export interface Crop {
  readonly l: number;
  readonly t: number;
  readonly r: number;
  readonly b: number;
}

export interface ImageAttributes {
  /** The user's title; empty when none. */
  readonly title: string;
  readonly align: ImageAlign;
  /** Width as percent of the text column. */
  readonly size: ImageSize;
  /** An explicit frame width in px, overriding `size`. */
  readonly width?: number;
  readonly crop?: Crop;
  /** The frame's aspect ratio when it differs from the crop window's. */
  readonly ratio?: number;
  /** Degrees, 0 to 359. */
  readonly rotate: number;
  /** A sticker's place relative to the text content's top-left corner. */
  readonly pos?: { readonly x: number; readonly y: number };
  /** A sticker's stacking order, 0 to 999. */
  readonly z: number;
  /** The block alignment an inline image or sticker returns to. */
  readonly prevAlign?: BlockAlign;
}

export const DEFAULT_ATTRIBUTES: ImageAttributes = {
  title: "",
  align: "inline",
  size: 100,
  rotate: 0,
  z: 0,
};

export const MIN_WIDTH = 32;
export const MAX_WIDTH = 4096;
export const MAX_Z = 999;
/** Crops and ratios are kept inside what the reader accepts, so that they read back the same. */
const MAX_CROP_SIDE = 99.9;
const MAX_CROP_PAIR = 96.9;
const MIN_RATIO = 0.051;
const MAX_RATIO = 19.999;

const ALIGNS: ReadonlySet<string> = new Set([
  "inline",
  "left",
  "center",
  "right",
  "sticker",
]);
const BLOCK_ALIGNS: ReadonlySet<string> = new Set(["left", "center", "right"]);
const PREFIX = "quillory-";

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** A finite number, or null for anything else (an empty value included). */
function numberOf(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

function numbersOf(text: string, count: number): number[] | null {
  const parts = text.split(",");
  if (parts.length !== count) return null;
  const values = parts.map(numberOf);
  return values.every((v) => v !== null) ? (values as number[]) : null;
}

const clamp = (value: number, low: number, high: number) =>
  Math.min(high, Math.max(low, value));

/** Degrees brought into 0..359 after rounding. */
export function normalRotation(degrees: number): number {
  return ((Math.round(degrees) % 360) + 360) % 360;
}

export const clampWidth = (width: number) =>
  clamp(Math.round(width), MIN_WIDTH, MAX_WIDTH);

export const clampZ = (z: number) => clamp(Math.round(z), 0, MAX_Z);

export const clampRatio = (ratio: number) =>
  clamp(Math.round(ratio * 1000) / 1000, MIN_RATIO, MAX_RATIO);

const oneDecimal = (value: number) => Math.round(value * 10) / 10;

/** A crop the reader accepts: each side under 100, opposite sides together under 97. */
export function clampCrop(crop: Crop): Crop {
  const side = (v: number) => clamp(oneDecimal(v), 0, MAX_CROP_SIDE);
  const pair = (a: number, b: number): [number, number] => {
    const excess = oneDecimal(a + b - MAX_CROP_PAIR);
    if (excess <= 0) return [a, b];
    // The larger side gives way, so a dragged edge stops rather than jumps.
    return a >= b
      ? [oneDecimal(Math.max(0, a - excess)), b]
      : [a, oneDecimal(Math.max(0, b - excess))];
  };
  const [l, r] = pair(side(crop.l), side(crop.r));
  const [t, b] = pair(side(crop.t), side(crop.b));
  return { l, t, r, b };
}

function validCrop([l, t, r, b]: number[]): Crop | null {
  const sides = [l, t, r, b] as number[];
  if (sides.some((v) => v < 0 || v >= 100)) return null;
  if (l! + r! >= 97 || t! + b! >= 97) return null;
  return { l: l!, t: t!, r: r!, b: b! };
}

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

/** Reads one item into `out`; malformed values are ignored. */
function readItem(key: string, value: string, out: Mutable<ImageAttributes>) {
  const number = numberOf(value);
  switch (key) {
    case "quillory-title":
      out.title = decoded(value);
      return;
    case "quillory-align":
      if (ALIGNS.has(value)) out.align = value as ImageAlign;
      return;
    case "quillory-size":
      if (IMAGE_SIZES.includes(number as ImageSize))
        out.size = number as ImageSize;
      return;
    case "quillory-width":
      if (number !== null && number >= MIN_WIDTH && number <= MAX_WIDTH)
        out.width = Math.round(number);
      return;
    case "quillory-crop": {
      const values = numbersOf(value, 4);
      const crop = values && validCrop(values);
      if (crop) out.crop = crop;
      return;
    }
    case "quillory-ratio":
      if (number !== null && number > 0.05 && number < 20) out.ratio = number;
      return;
    case "quillory-rotate":
      if (number !== null) out.rotate = normalRotation(number);
      return;
    case "quillory-pos": {
      const values = numbersOf(value, 2);
      if (values)
        out.pos = {
          x: Math.max(0, Math.round(values[0]!)),
          y: Math.max(0, Math.round(values[1]!)),
        };
      return;
    }
    case "quillory-prev":
      if (BLOCK_ALIGNS.has(value)) out.prevAlign = value as BlockAlign;
      return;
    case "quillory-z":
      if (number !== null) out.z = clampZ(number);
      return;
  }
}

/** The attributes carried by an image title (the title as written between the quotes, unescaped). */
export function readImageTitle(raw: string): ImageAttributes {
  if (!raw.startsWith(PREFIX)) return { ...DEFAULT_ATTRIBUTES, title: raw };
  const out: Mutable<ImageAttributes> = { ...DEFAULT_ATTRIBUTES };
  for (const item of raw.split(";")) {
    const colon = item.indexOf(":");
    if (colon < 0) continue;
    readItem(item.slice(0, colon).trim(), item.slice(colon + 1).trim(), out);
  }
  if (out.ratio !== undefined && !out.crop)
    out.crop = { l: 0, t: 0, r: 0, b: 0 };
  return out;
}

// Lone surrogates cannot be URI-encoded; they become the replacement character.
const LONE_SURROGATE =
  /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

const hasCropSide = (crop: Crop) =>
  crop.l !== 0 || crop.t !== 0 || crop.r !== 0 || crop.b !== 0;

/** The image title for `attributes`: empty, or the `quillory-` items joined by `;`. */
export function writeImageTitle(attributes: ImageAttributes): string {
  const a = attributes;
  const items: string[] = [];
  const item = (key: string, value: string | number) =>
    items.push(`${PREFIX}${key}:${value}`);
  if (a.title !== "")
    item(
      "title",
      encodeURIComponent(a.title.replace(LONE_SURROGATE, "\ufffd")),
    );
  if (a.align !== "inline") item("align", a.align);
  if (a.size !== 100) item("size", a.size);
  if (a.width !== undefined) item("width", clampWidth(a.width));
  const crop = a.crop && clampCrop(a.crop);
  if (crop && (hasCropSide(crop) || a.ratio !== undefined))
    item("crop", [crop.l, crop.t, crop.r, crop.b].join(","));
  if (a.ratio !== undefined && crop) item("ratio", clampRatio(a.ratio));
  const rotate = normalRotation(a.rotate);
  if (rotate !== 0) item("rotate", rotate);
  if (a.align === "sticker") {
    if (a.pos)
      item(
        "pos",
        `${Math.max(0, Math.round(a.pos.x))},${Math.max(0, Math.round(a.pos.y))}`,
      );
    const z = clampZ(a.z);
    if (z !== 0) item("z", z);
  }
  if (a.prevAlign && (a.align === "inline" || a.align === "sticker"))
    item("prev", a.prevAlign);
  return items.join(";");
}
