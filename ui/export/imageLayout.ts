/**
 * Images of exported documents: the `quillory-` attributes a Markdown image
 * carries in its title, and the static layout that stands in for the
 * editor's live one in a page that runs no script.
 */

export type ImageAlign = "inline" | "left" | "center" | "right" | "sticker";

export interface ImageAttributes {
  /** The user's own title; empty when none. */
  readonly title: string;
  readonly align: ImageAlign;
  /** Percent of the text column. */
  readonly size: number;
  readonly width?: number;
  /** Left, top, right, bottom: percent removed on each side. */
  readonly crop?: readonly [number, number, number, number];
  readonly ratio?: number;
  readonly rotate: number;
  readonly pos?: readonly [number, number];
  readonly z: number;
}

export interface NaturalSize {
  readonly width: number;
  readonly height: number;
}

export interface StaticImageLayout {
  readonly outer: string;
  readonly frame: string;
  readonly image: string;
  /** Frame width and height when both are known. */
  readonly box?: NaturalSize;
  /** Top of a sticker relative to the content. */
  readonly top?: number;
}

const ALIGNS: readonly string[] = [
  "inline",
  "left",
  "center",
  "right",
  "sticker",
];
const SIZES = [25, 33, 50, 67, 80, 100, 150, 200];
const DEFAULT_STICKER_WIDTH = 240;
const DEFAULT_STICKER_POS = 24;

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

function numbers(value: string, count: number): number[] | null {
  const parts = value.split(",").map((part) => part.trim());
  if (parts.length !== count || parts.some((part) => part === "")) return null;
  const values = parts.map(Number);
  return values.every(Number.isFinite) ? values : null;
}

/** The attributes in an image title; malformed or unknown items are ignored. */
export function readImageAttributes(raw: string): ImageAttributes {
  const attributes: {
    title: string;
    align: ImageAlign;
    size: number;
    width?: number;
    crop?: [number, number, number, number];
    ratio?: number;
    rotate: number;
    pos?: [number, number];
    z: number;
  } = { title: "", align: "inline", size: 100, rotate: 0, z: 0 };
  if (!raw.startsWith("quillory-")) return { ...attributes, title: raw };
  for (const item of raw.split(";")) {
    const colon = item.indexOf(":");
    if (colon < 0) continue;
    const key = item.slice(0, colon).trim();
    const value = item.slice(colon + 1).trim();
    const number = value === "" ? NaN : Number(value);
    switch (key) {
      case "quillory-title":
        attributes.title = decoded(value);
        break;
      case "quillory-align":
        if (ALIGNS.includes(value)) attributes.align = value as ImageAlign;
        break;
      case "quillory-size":
        if (SIZES.includes(number)) attributes.size = number;
        break;
      case "quillory-width":
        if (Number.isFinite(number) && number >= 32 && number <= 4096)
          attributes.width = Math.round(number);
        break;
      case "quillory-crop": {
        const crop = numbers(value, 4);
        if (
          crop &&
          crop.every((side) => side >= 0 && side < 100) &&
          crop[0]! + crop[2]! < 97 &&
          crop[1]! + crop[3]! < 97
        )
          attributes.crop = crop as [number, number, number, number];
        break;
      }
      case "quillory-ratio":
        if (Number.isFinite(number) && number > 0.05 && number < 20)
          attributes.ratio = number;
        break;
      case "quillory-rotate":
        if (Number.isFinite(number))
          attributes.rotate = ((Math.round(number) % 360) + 360) % 360;
        break;
      case "quillory-pos": {
        const pos = numbers(value, 2);
        if (pos)
          attributes.pos = [
            Math.max(0, Math.round(pos[0]!)),
            Math.max(0, Math.round(pos[1]!)),
          ];
        break;
      }
      case "quillory-z":
        if (Number.isFinite(number))
          attributes.z = Math.min(999, Math.max(0, Math.round(number)));
        break;
    }
  }
  if (attributes.ratio !== undefined && attributes.crop === undefined)
    attributes.crop = [0, 0, 0, 0];
  return attributes;
}

/** Whether the image shows a crop window rather than the whole picture. */
export function isCropped(image: ImageAttributes): boolean {
  return (
    image.crop !== undefined &&
    (image.ratio !== undefined || image.crop.some((side) => side !== 0))
  );
}

/** Whether laying the image out needs its natural size. */
export function needsNaturalSize(image: ImageAttributes): boolean {
  return isCropped(image) || image.rotate !== 0 || image.align === "sticker";
}

const px = (value: number) => `${Math.round(value * 100) / 100}`;

/** The static layout of one image, with `maxWidth` the text column's width. */
export function staticImageLayout(
  image: ImageAttributes,
  natural: NaturalSize | undefined,
  maxWidth: number,
): StaticImageLayout {
  const sticker = image.align === "sticker";
  const cropped = isCropped(image) && natural !== undefined;
  const [l, t, r, b] = image.crop ?? [0, 0, 0, 0];
  const visibleWidth = natural ? natural.width * (1 - (l + r) / 100) : 0;
  const visibleHeight = natural ? natural.height * (1 - (t + b) / 100) : 0;
  const aspect = cropped
    ? (image.ratio ?? visibleWidth / visibleHeight)
    : natural
      ? natural.width / natural.height
      : undefined;

  let width: number | undefined;
  if (sticker) width = image.width ?? DEFAULT_STICKER_WIDTH;
  else if (image.width !== undefined) width = image.width;
  else if (image.size !== 100) width = (maxWidth * image.size) / 100;
  else if (cropped) width = visibleWidth;
  else if (natural) width = natural.width;
  if (!sticker && width !== undefined) width = Math.min(width, maxWidth);

  let frame = "position:relative;display:block;line-height:0;";
  let img: string;
  if (cropped && natural) {
    const scale = Math.max(1 / visibleWidth, 1 / (aspect! * visibleHeight));
    const w = natural.width * scale * 100;
    const left =
      50 - ((l / 100) * natural.width + visibleWidth / 2) * scale * 100;
    const top =
      50 -
      ((t / 100) * natural.height + visibleHeight / 2) * scale * aspect! * 100;
    frame += `overflow:hidden;border-radius:6px;aspect-ratio:${px(aspect!)};`;
    img = `position:absolute;max-width:none;height:auto;width:${px(w)}%;left:${px(left)}%;top:${px(top)}%;margin:0;`;
  } else {
    img =
      width !== undefined
        ? "display:block;width:100%;height:auto;margin:0;border-radius:6px;"
        : "display:block;max-width:100%;height:auto;margin:0;border-radius:6px;";
  }
  if (width !== undefined) frame += `width:${px(width)}px;`;
  if (!sticker) frame += "max-width:100%;";
  if (image.rotate !== 0) frame += `transform:rotate(${image.rotate}deg);`;

  const box =
    width !== undefined && aspect !== undefined
      ? { width, height: width / aspect }
      : undefined;

  let outer: string;
  let top: number | undefined;
  if (sticker) {
    const [x, y] = image.pos ?? [DEFAULT_STICKER_POS, DEFAULT_STICKER_POS];
    top = y - 12;
    outer = `position:absolute;display:block;margin:0;left:${x - 8}px;top:${top}px;z-index:${10 + image.z};`;
  } else if (image.align === "inline") {
    outer = "display:inline-block;vertical-align:text-bottom;margin:0 3px;";
  } else {
    const [margin, frameMargin] = {
      left: ["18px auto 8px 0", "0 auto 0 0"],
      center: ["18px auto 8px", "0 auto"],
      right: ["18px 0 8px auto", "0 0 0 auto"],
    }[image.align];
    outer = `display:block;margin:${margin};`;
    frame += `margin:${frameMargin};`;
  }
  if (!sticker && (image.rotate === 90 || image.rotate === 270) && box) {
    const { width: w, height: h } = box;
    outer += `position:relative;width:${px(h)}px;height:${px(w)}px;max-width:none;`;
    frame += `max-width:none;position:absolute;left:${px((h - w) / 2)}px;top:${px((w - h) / 2)}px;`;
  }
  return top === undefined
    ? { outer, frame, image: img, ...(box ? { box } : {}) }
    : { outer, frame, image: img, top, ...(box ? { box } : {}) };
}

/** The lowest edge of a sticker laid out at `top`, its rotation included. */
export function stickerBottom(
  layout: StaticImageLayout,
  rotate: number,
): number {
  const top = layout.top ?? 0;
  if (!layout.box) return top;
  const { width, height } = layout.box;
  const angle = (rotate * Math.PI) / 180;
  const rotated =
    Math.abs(Math.sin(angle)) * width + Math.abs(Math.cos(angle)) * height;
  return top + height / 2 + rotated / 2;
}
