/**
 * Region bitmaps of the tiled renderer: the ink of each page (paged
 * canvases) or of each 1024-unit cell (infinite ones) painted coarsely at
 * 0.3 pixels a unit. They are cheap to keep and fill what the tiles have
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
