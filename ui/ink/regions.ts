/**
 * Region bitmaps of the tiled renderer: the ink of each page (paged
 * canvases) or of each 1024-unit cell (infinite ones) painted coarsely at
 * 0.3 pixels a unit, and for the regions near the view a second bitmap in
 * full quality at about screen resolution. They fill what the tiles have
 * not painted yet, and they make the image shown beyond the sharp view
 * while a pan or pinch runs.
 */
import { pageRect } from "./geometry";
import {
  adaptColor,
  paintItem,
  type InkAdaptation,
  type PagedGeometry,
} from "./paint";
import { CELL } from "./tiles";
import type { InkItem, Rect } from "./types";

export const LOW_SCALE = 0.3;

export interface Region {
  readonly key: string;
  readonly rect: Rect;
  /** The coarse bitmap; null before it is painted or when the region holds no ink. */
  low: HTMLCanvasElement | null;
  painted: boolean;
  /** The bitmap misses changes: it is still shown until repainted. */
  stale: boolean;
  /** The full-quality bitmap, once completely painted, and its pixels per unit. */
  high: { readonly canvas: HTMLCanvasElement; readonly scale: number } | null;
  /** The high bitmap misses changes: it is shown until its replacement is complete. */
  highStale: boolean;
  /** A high bitmap being painted: its canvas, scale, items and how far it got. */
  highNext: {
    readonly canvas: HTMLCanvasElement;
    readonly scale: number;
    readonly items: InkItem[];
    at: number;
  } | null;
}

export function newRegion(key: string, rect: Rect): Region {
  return {
    key,
    rect,
    low: null,
    painted: false,
    stale: false,
    high: null,
    highStale: false,
    highNext: null,
  };
}

/** Pixels per unit of a region's high bitmap: screen sharpness, at most three million pixels. */
export function highScale(rect: Rect, ratio: number): number {
  return Math.min(1.5 * ratio, Math.sqrt(3_000_000 / (rect.w * rect.h)));
}

/** Bytes a region's bitmaps hold, replacements being painted included. */
export function regionBytes(region: Region): number {
  let px = 0;
  if (region.low) px += region.low.width * region.low.height;
  if (region.high) px += region.high.canvas.width * region.high.canvas.height;
  if (region.highNext)
    px += region.highNext.canvas.width * region.highNext.canvas.height;
  return px * 4;
}

/** Lets go of a region's high bitmaps. */
export function dropHigh(region: Region): void {
  if (region.high) region.high.canvas.width = 0;
  if (region.highNext) region.highNext.canvas.width = 0;
  region.high = null;
  region.highNext = null;
  region.highStale = false;
}

/**
 * A context drawing canvas units onto a region bitmap of `scale` pixels a
 * unit, clipped to the region; its state is saved, for the caller to restore.
 */
export function regionContext(
  canvas: HTMLCanvasElement,
  rect: Rect,
  scale: number,
): CanvasRenderingContext2D {
  const ctx = canvas.getContext("2d")!;
  ctx.save();
  ctx.setTransform(scale, 0, 0, scale, -rect.x * scale, -rect.y * scale);
  ctx.beginPath();
  ctx.rect(rect.x, rect.y, rect.w, rect.h);
  ctx.clip();
  return ctx;
}

/**
 * Draws a region's best bitmap onto `ctx` (whose transform maps canvas
 * units) at `pixelsPerUnit` on screen: the high one when it is sharper than
 * the low one would look and is not out of date while the low one is fresh.
 */
export function drawRegion(
  ctx: CanvasRenderingContext2D,
  region: Region,
  pixelsPerUnit: number,
): void {
  const r = region.rect;
  const high = region.high;
  const useHigh =
    high &&
    pixelsPerUnit > 1.5 * LOW_SCALE &&
    (!region.highStale || !region.low || region.stale);
  if (useHigh) {
    const { canvas, scale } = high;
    ctx.drawImage(
      canvas,
      0,
      0,
      canvas.width,
      canvas.height,
      r.x,
      r.y,
      canvas.width / scale,
      canvas.height / scale,
    );
    return;
  }
  const low = region.low;
  if (!low) return;
  ctx.drawImage(
    low,
    0,
    0,
    low.width,
    low.height,
    r.x,
    r.y,
    low.width / LOW_SCALE,
    low.height / LOW_SCALE,
  );
}

/** The regions whose rectangles meet `rect`. */
export function regionsMeeting(
  rect: Rect,
  pages: PagedGeometry | null,
): { key: string; rect: Rect }[] {
  const found: { key: string; rect: Rect }[] = [];
  if (pages) {
    for (let k = 0; k < pages.n; k++) {
      const page = pageRect(pages, k);
      if (page.y > rect.y + rect.h) break;
      if (page.y + page.h >= rect.y) found.push({ key: `p${k}`, rect: page });
    }
    return found;
  }
  const i0 = Math.floor(rect.x / CELL);
  const j0 = Math.floor(rect.y / CELL);
  const i1 = Math.floor((rect.x + rect.w) / CELL);
  const j1 = Math.floor((rect.y + rect.h) / CELL);
  for (let i = i0; i <= i1; i++)
    for (let j = j0; j <= j1; j++)
      found.push({
        key: `${i},${j}`,
        rect: { x: i * CELL, y: j * CELL, w: CELL, h: CELL },
      });
  return found;
}

function polyline(ctx: CanvasRenderingContext2D, pts: readonly number[]): void {
  ctx.beginPath();
  ctx.moveTo(pts[0]!, pts[1]!);
  for (let i = 3; i + 1 < pts.length; i += 3) ctx.lineTo(pts[i]!, pts[i + 1]!);
  ctx.stroke();
}

/**
 * Paints items onto a region's low bitmap, over what it holds: pen strokes
 * as plain lines of 0.85 x their width, highlighter strokes as lines of
 * their width, other items in full.
 */
export function paintLowItems(
  region: Region,
  items: readonly InkItem[],
  adapt: InkAdaptation,
  pages: PagedGeometry | null,
  onPicture: (item: InkItem) => void,
): void {
  const { rect, low } = region;
  if (!low) return;
  const ctx = low.getContext("2d")!;
  ctx.save();
  ctx.setTransform(
    LOW_SCALE,
    0,
    0,
    LOW_SCALE,
    -rect.x * LOW_SCALE,
    -rect.y * LOW_SCALE,
  );
  ctx.beginPath();
  ctx.rect(rect.x, rect.y, rect.w, rect.h);
  ctx.clip();
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  for (const item of items) {
    if (item.kind !== "pen" && item.kind !== "highlighter") {
      paintItem(ctx, item, adapt, pages, () => onPicture(item));
      continue;
    }
    if (item.pts.length < 6) continue;
    ctx.globalAlpha = item.opacity;
    ctx.strokeStyle = adaptColor(item.color, adapt);
    ctx.lineWidth = item.kind === "pen" ? 0.85 * item.size : item.size;
    polyline(ctx, item.pts);
  }
  ctx.restore();
}

/** Paints a region's low bitmap afresh from all its items. */
export function paintLow(
  region: Region,
  items: readonly InkItem[],
  adapt: InkAdaptation,
  pages: PagedGeometry | null,
  onPicture: (item: InkItem) => void,
): void {
  const { rect } = region;
  region.painted = true;
  region.stale = false;
  if (!items.length) {
    // Empty regions keep no bitmap: a zoomed-out infinite canvas meets many.
    if (region.low) region.low.width = 0;
    region.low = null;
    return;
  }
  const canvas = region.low ?? document.createElement("canvas");
  // Setting the size clears the bitmap.
  canvas.width = Math.max(1, Math.ceil(rect.w * LOW_SCALE));
  canvas.height = Math.max(1, Math.ceil(rect.h * LOW_SCALE));
  region.low = canvas;
  paintLowItems(region, items, adapt, pages, onPicture);
}
