/**
 * Pictures placed on a canvas: read and, when needed, redrawn no larger
 * than 2400 pixels on their longer side, then placed in the view.
 */
import { clampToPage, pageAt, pageIndexAt, pageRect } from "../ink/geometry";
import type { PagedGeometry } from "../ink/paint";
import { PICTURE_MAX_SIDE } from "../ink/pictureSize";
import type { Rect } from "../ink/types";

export const PICTURE_ERROR = "Could not read this image.";

export const PICTURE_TYPES = [
  "image/png",
  "image/jpeg",
  "image/webp",
  "image/gif",
  "image/bmp",
];
const PICTURE_EXTENSIONS = /\.(png|jpe?g|webp|gif|bmp)$/i;

export function isPictureFile(file: { type: string; name: string }): boolean {
  return (
    PICTURE_TYPES.includes(file.type) || PICTURE_EXTENSIONS.test(file.name)
  );
}

export interface ReadPicture {
  readonly src: string;
  readonly w: number;
  readonly h: number;
}

function dataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error(PICTURE_ERROR));
    reader.readAsDataURL(blob);
  });
}

function decode(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () =>
      image.naturalWidth > 0 && image.naturalHeight > 0
        ? resolve(image)
        : reject(new Error(PICTURE_ERROR));
    image.onerror = () => reject(new Error(PICTURE_ERROR));
    image.src = src;
  });
}

/** Reads a picture file; a PNG or JPEG that fits is kept as it is, anything else is redrawn. */
export async function readPicture(blob: Blob): Promise<ReadPicture> {
  const src = await dataUrl(blob);
  const image = await decode(src);
  const w = image.naturalWidth;
  const h = image.naturalHeight;
  const type = /^data:([^;,]+)/.exec(src)?.[1] ?? blob.type;
  const jpeg = type === "image/jpeg";
  if ((jpeg || type === "image/png") && Math.max(w, h) <= PICTURE_MAX_SIDE)
    return { src, w, h };
  const k = Math.min(1, PICTURE_MAX_SIDE / Math.max(w, h));
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(w * k));
  canvas.height = Math.max(1, Math.round(h * k));
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error(PICTURE_ERROR);
  ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
  const out = canvas.toDataURL(jpeg ? "image/jpeg" : "image/png", 0.92);
  canvas.width = 0;
  return {
    src: out,
    w: Math.max(1, Math.round(w * k)),
    h: Math.max(1, Math.round(h * k)),
  };
}

/**
 * Where a picture of w x h pixels goes when dropped at (x, y): scaled down
 * (never up) into 80 % of the visible area, and on a paged canvas into 90 %
 * of its page, centred on the point and kept on the page.
 */
export function placePicture(
  w: number,
  h: number,
  x: number,
  y: number,
  visible: Rect,
  pages: PagedGeometry | null,
): Rect {
  let bw = Math.max(16, visible.w * 0.8);
  let bh = Math.max(16, visible.h * 0.8);
  let cx = x;
  let cy = y;
  let page: Rect | null = null;
  if (pages) {
    const on = pageAt(x, y, pages.n, pages);
    page = pageRect(pages, on >= 0 ? on : pageIndexAt(y, pages.n, pages));
    bw = Math.min(bw, page.w * 0.9);
    bh = Math.min(bh, page.h * 0.9);
    cx = Math.max(page.x + bw / 2, Math.min(page.x + page.w - bw / 2, cx));
    cy = Math.max(page.y + 24, Math.min(page.y + page.h - 24, cy));
  }
  const k = Math.min(1, bw / w, bh / h);
  const box = { x: cx - (w * k) / 2, y: cy - (h * k) / 2, w: w * k, h: h * k };
  if (!pages) return box;
  const placed = clampToPage(box, pages.n, true, pages);
  return { x: placed.x, y: placed.y, w: placed.w, h: placed.h };
}
