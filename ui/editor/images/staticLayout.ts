/**
 * The static layout of an image for pages that run no script (exported HTML
 * and Word): the same crop, size, rotation and sticker placement the editor
 * applies live, written once as inline styles.
 */
import type { ImageAttributes } from "../imageTitle";
import {
  DEFAULT_POS,
  STICKER_WIDTH,
  cropPlacement,
  isCropped,
} from "./imageDom";
import type { NaturalSize } from "./naturalSizes";

export interface StaticImageLayout {
  readonly outer: string;
  readonly frame: string;
  readonly image: string;
  /** Frame width and height when both are known. */
  readonly box?: NaturalSize;
  /** Top of a sticker relative to the content. */
  readonly top?: number;
}

/** Whether laying the image out needs its natural size. */
export function needsNaturalSize(image: ImageAttributes): boolean {
  return isCropped(image) || image.rotate !== 0 || image.align === "sticker";
}

const px = (value: number) => `${Math.round(value * 100) / 100}`;

const BLOCK_MARGINS = {
  left: ["18px auto 8px 0", "0 auto 0 0"],
  center: ["18px auto 8px", "0 auto"],
  right: ["18px 0 8px auto", "0 0 0 auto"],
} as const;

/** The static layout of one image, with `maxWidth` the text column's width. */
export function staticImageLayout(
  image: ImageAttributes,
  natural: NaturalSize | undefined,
  maxWidth: number,
): StaticImageLayout {
  const sticker = image.align === "sticker";
  const crop = image.crop ?? { l: 0, t: 0, r: 0, b: 0 };
  const cropped = isCropped(image) && natural !== undefined;
  const visibleWidth = natural
    ? natural.width * (1 - (crop.l + crop.r) / 100)
    : 0;
  const place = cropped ? cropPlacement(natural, crop, image.ratio) : null;
  const aspect = place
    ? place.ar
    : natural
      ? natural.width / natural.height
      : undefined;

  let width: number | undefined;
  if (sticker) width = image.width ?? STICKER_WIDTH;
  else if (image.width !== undefined) width = image.width;
  else if (image.size !== 100) width = (maxWidth * image.size) / 100;
  else if (cropped) width = visibleWidth;
  else if (natural) width = natural.width;
  if (!sticker && width !== undefined) width = Math.min(width, maxWidth);

  let frame = "position:relative;display:block;line-height:0;";
  let img: string;
  if (place) {
    frame += `overflow:hidden;border-radius:6px;aspect-ratio:${px(place.ar)};`;
    img = `position:absolute;max-width:none;height:auto;width:${px(place.width)}%;left:${px(place.left)}%;top:${px(place.top)}%;margin:0;`;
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
    const { x, y } = image.pos ?? DEFAULT_POS;
    top = y - 12;
    outer = `position:absolute;display:block;margin:0;left:${x - 8}px;top:${top}px;z-index:${10 + image.z};`;
  } else if (image.align === "inline") {
    outer = "display:inline-block;vertical-align:text-bottom;margin:0 3px;";
  } else {
    const [margin, frameMargin] = BLOCK_MARGINS[image.align];
    outer = `display:block;margin:${margin};`;
    frame += `margin:${frameMargin};`;
  }
  if (!sticker && (image.rotate === 90 || image.rotate === 270) && box) {
    const { width: w, height: h } = box;
    outer += `position:relative;width:${px(h)}px;height:${px(w)}px;max-width:none;`;
    frame += `max-width:none;position:absolute;left:${px((h - w) / 2)}px;top:${px((w - h) / 2)}px;`;
  }
  return {
    outer,
    frame,
    image: img,
    ...(box && { box }),
    ...(top !== undefined && { top }),
  };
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
