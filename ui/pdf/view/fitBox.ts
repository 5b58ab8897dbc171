/** Where a source page sits inside its page slot: scaled to fit, centred. */
import type { Rect, Size } from "../../ink/types";

/** Canvas units per PDF point (96 per inch against 72). */
export const UNITS_PER_POINT = 4 / 3;

/** What fitting needs of a PDF.js page. */
export interface FittedPage {
  readonly rotate: number;
  getViewport(params: { scale: number; rotation: number }): {
    readonly width: number;
    readonly height: number;
  };
}

/** The page drawn at `w` × `h` units at (x, y) of the slot; `k` is the PDF.js scale (against points) that draws it so. */
export interface FitBox extends Rect {
  readonly k: number;
}

/** The page's own rotation plus `turns` quarter turns, in 0..270. */
export function pageRotation(page: FittedPage, turns: number): number {
  const degrees = (page.rotate || 0) + Math.round(turns || 0) * 90;
  return ((degrees % 360) + 360) % 360;
}

export function fitBox(page: FittedPage, box: Size, turns = 0): FitBox {
  const viewport = page.getViewport({
    scale: UNITS_PER_POINT,
    rotation: pageRotation(page, turns),
  });
  const r = Math.min(box.w / viewport.width, box.h / viewport.height);
  if (!Number.isFinite(r) || r <= 0) return { k: 0, x: 0, y: 0, w: 0, h: 0 };
  const w = viewport.width * r;
  const h = viewport.height * r;
  return {
    k: r * UNITS_PER_POINT,
    x: (box.w - w) / 2,
    y: (box.h - h) / 2,
    w,
    h,
  };
}
