/** How pointer samples become stroke points: pressure and point spacing. */
import type { PenStyle } from "./types";

/** Points closer than this many canvas units to the last one are dropped. */
export const MIN_POINT_GAP = 0.6;

/**
 * The pressure of a sample: a mouse has none and draws at 0.5; a pen or
 * touch that reports 0 while in contact counts as 0.5 too. The "pro" pen
 * remaps it around 0.5 by its sensitivity (0..100, 50 leaves it as it is).
 */
export function pressureOf(
  pointerType: string,
  pressure: number,
  penStyle: PenStyle,
  sensitivity: number,
): number {
  const raw =
    pointerType === "mouse" || !(pressure > 0) ? 0.5 : Math.min(1, pressure);
  if (penStyle !== "pro") return raw;
  return Math.min(1, Math.max(0.05, 0.5 + ((raw - 0.5) * sensitivity) / 50));
}

/** A stroke growing under the pointer: flat x, y, pressure triples and their times. */
export interface GrowingStroke {
  readonly pts: number[];
  readonly ts: number[];
}

/**
 * Appends one sample when it lies at least `MIN_POINT_GAP` from the last
 * point; `ms` is the time since the press, kept to 0.1 ms. True when added.
 */
export function appendSample(
  stroke: GrowingStroke,
  x: number,
  y: number,
  p: number,
  ms: number,
): boolean {
  const n = stroke.pts.length;
  if (n >= 3) {
    const dx = x - stroke.pts[n - 3]!;
    const dy = y - stroke.pts[n - 2]!;
    if (dx * dx + dy * dy < MIN_POINT_GAP * MIN_POINT_GAP) return false;
  }
  stroke.pts.push(x, y, p);
  stroke.ts.push(Math.round(ms * 10) / 10);
  return true;
}

/** A tap leaves one point: a second one just beside it makes it draw as a dot. */
export function finishedPoints(stroke: GrowingStroke): GrowingStroke {
  if (stroke.pts.length !== 3) return stroke;
  const [x = 0, y = 0, p = 0.5] = stroke.pts;
  return { pts: [x, y, p, x + 0.01, y, p], ts: [stroke.ts[0] ?? 0, 1] };
}
