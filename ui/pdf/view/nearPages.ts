/** Which pages of a stack lie near the view, and how far each is. */
import { pageIndexAt, pageRect, pdfSlot } from "../../ink/geometry";
import type { CanvasPdf, PageGeometry, Rect } from "../../ink/types";

/** Page objects are fetched this many view heights away; canvases go beyond it. */
export const FETCH_REACH = 3;
/** Pages are drawn, and their text laid out, this many view heights away. */
export const DRAW_REACH = 1;

/** The gap between a page and the visible rectangle in view heights; 0 when any of it shows. */
export function viewDistance(page: Rect, visible: Rect): number {
  if (!(visible.h > 0)) return Infinity;
  const dy = Math.max(
    0,
    visible.y - (page.y + page.h),
    page.y - (visible.y + visible.h),
  );
  const dx = Math.max(
    0,
    visible.x - (page.x + page.w),
    page.x - (visible.x + visible.w),
  );
  return Math.max(dx, dy) / visible.h;
}

/** The pages within `reach` view heights of `visible`, each with its distance. */
export function pagesNear(
  g: PageGeometry,
  n: number,
  visible: Rect,
  reach: number,
): { readonly index: number; readonly distance: number }[] {
  if (n <= 0 || !(visible.h > 0)) return [];
  const span = reach * visible.h;
  const first = pageIndexAt(visible.y - span, n, g);
  const last = pageIndexAt(visible.y + visible.h + span, n, g);
  const near = [];
  for (let index = first; index <= last; index++) {
    const distance = viewDistance(pageRect(g, index), visible);
    if (distance <= reach) near.push({ index, distance });
  }
  return near;
}

/** A page near the view that shows a source page: where, which and how turned. */
export interface NearSourcePage {
  readonly key: string;
  readonly distance: number;
  readonly source: number;
  readonly turns: number;
  readonly rect: Rect;
}

/** The pages within `reach` of the view that show a page of the source (blank slots left out). */
export function sourcePagesNear(
  pdf: CanvasPdf,
  g: PageGeometry,
  n: number,
  visible: Rect,
  reach: number,
): NearSourcePage[] {
  const found: NearSourcePage[] = [];
  for (const { index, distance } of pagesNear(g, n, visible, reach)) {
    const slot = pdfSlot(pdf, index);
    if (slot.s === null) continue;
    const turns = slot.r ?? 0;
    found.push({
      key: `${index}:${slot.s}:${turns}`,
      distance,
      source: slot.s,
      turns,
      rect: pageRect(g, index),
    });
  }
  return found;
}

/** The part of `page` that `visible` shows, in the page's own units; null when none does. */
export function visiblePart(page: Rect, visible: Rect): Rect | null {
  const x0 = Math.max(page.x, visible.x);
  const y0 = Math.max(page.y, visible.y);
  const x1 = Math.min(page.x + page.w, visible.x + visible.w);
  const y1 = Math.min(page.y + page.h, visible.y + visible.h);
  if (x1 <= x0 || y1 <= y0) return null;
  return { x: x0 - page.x, y: y0 - page.y, w: x1 - x0, h: y1 - y0 };
}
