/** Painting items onto a 2D canvas, with ink colours adapted to the paper. */
import { draw, type PathRecord } from "./draw";
import { imageBox, pageRect, strokePage } from "./geometry";
import { isPictureUrl } from "./parse";
import type { InkItem, PageGeometry } from "./types";

/** The background ink is adapted to, or null to show colours as stored. */
export type InkAdaptation = "dark" | "light" | null;

/** Page geometry with its page count, for clipping items to their page. */
export type PagedGeometry = PageGeometry & { readonly n: number };

const HEX = /^#[0-9a-fA-F]{6}$/;

function luminance(hex: string): number {
  const channel = (i: number) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

/** Near-black ink turns light on dark paper and near-white ink dark on light paper. */
export function adaptColor(color: string, background: InkAdaptation): string {
  if (!background || !HEX.test(color)) return color;
  const l = luminance(color);
  if (background === "dark" && l < 0.04) return "#F2F2F2";
  if (background === "light" && l > 0.85) return "#1B1B1B";
  return color;
}

const paths = new WeakMap<PathRecord, Path2D>();

export function pathObject(record: PathRecord): Path2D {
  let path = paths.get(record);
  if (!path) {
    path = new Path2D(record.d);
    paths.set(record, path);
  }
  return path;
}

interface Picture {
  readonly image: HTMLImageElement;
  loaded: boolean;
  readonly waiting: Set<() => void>;
}

/** Decoded pictures shared by every canvas; the oldest are let go beyond this many. */
const PICTURE_LIMIT = 64;
const pictures = new Map<string, Picture>();

/** The loaded picture for a data URL, or null while it loads (`onLoad` is called then). */
export function pictureFor(
  src: string,
  onLoad?: () => void,
): HTMLImageElement | null {
  let picture = pictures.get(src);
  if (!picture) {
    // Checked before decoding: a picture larger than a canvas takes would stall the page.
    if (!isPictureUrl(src)) return null;
    const image = new Image();
    const entry: Picture = { image, loaded: false, waiting: new Set() };
    image.decoding = "async";
    image.onload = () => {
      entry.loaded = true;
      for (const notify of entry.waiting) notify();
      entry.waiting.clear();
    };
    image.src = src;
    pictures.set(src, entry);
    if (pictures.size > PICTURE_LIMIT)
      pictures.delete(pictures.keys().next().value!);
    picture = entry;
  }
  if (picture.loaded) return picture.image;
  if (onLoad) picture.waiting.add(onLoad);
  return null;
}

function paintPicture(
  ctx: CanvasRenderingContext2D,
  item: InkItem,
  onLoad?: () => void,
): void {
  const image = item.src ? pictureFor(item.src, onLoad) : null;
  if (!image) return;
  const box = imageBox(item);
  ctx.save();
  ctx.globalAlpha = item.opacity;
  ctx.translate(box.cx, box.cy);
  ctx.rotate((box.rot * Math.PI) / 2);
  ctx.translate(-box.cx, -box.cy);
  if (box.cropped) {
    ctx.beginPath();
    ctx.rect(box.inner.x, box.inner.y, box.inner.w, box.inner.h);
    ctx.clip();
  }
  ctx.drawImage(image, box.full.x, box.full.y, box.full.w, box.full.h);
  ctx.restore();
}

/** Fills and strokes path records as `draw` describes them. */
export function paintPath(
  ctx: CanvasRenderingContext2D,
  record: PathRecord,
  path: Path2D,
  adapt: InkAdaptation,
): void {
  if (record.fill !== "none") {
    ctx.globalAlpha = record.opacity * (record.fillOpacity ?? 1);
    ctx.fillStyle = adaptColor(record.fill, adapt);
    ctx.fill(path, "nonzero");
  }
  if (record.stroke !== "none" && record.sw > 0) {
    ctx.globalAlpha = record.opacity * (record.strokeOpacity ?? 1);
    ctx.strokeStyle = adaptColor(record.stroke, adapt);
    ctx.lineWidth = record.sw;
    ctx.lineCap = record.cap;
    ctx.lineJoin = "round";
    ctx.stroke(path);
  }
}

export function clipToPage(
  ctx: CanvasRenderingContext2D,
  item: InkItem,
  pages: PagedGeometry | null,
): void {
  if (!pages) return;
  const page = pageRect(pages, strokePage(item, pages.n, pages));
  ctx.beginPath();
  ctx.rect(page.x, page.y, page.w, page.h);
  ctx.clip();
}

/**
 * Paints one item. `prepared` replaces the item's own path record (a live
 * transform); `onPicture` is called when a picture that was still loading is ready.
 */
export function paintItem(
  ctx: CanvasRenderingContext2D,
  item: InkItem,
  adapt: InkAdaptation,
  pages: PagedGeometry | null,
  onPicture?: () => void,
  prepared?: PathRecord,
): void {
  try {
    if (item.kind === "image") {
      paintPicture(ctx, item, onPicture);
      return;
    }
    const record = prepared ?? draw(item);
    if (!record.d) return;
    ctx.save();
    try {
      clipToPage(ctx, item, pages);
      paintPath(ctx, record, pathObject(record), adapt);
    } finally {
      ctx.restore();
    }
  } catch (error) {
    // One bad item must not stop the rest of the layer from painting.
    console.error("Could not draw ink item", error);
  }
}
