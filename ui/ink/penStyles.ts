/** The outline of a pen or highlighter stroke in each style. */
import type { PenStyle, Point } from "./types";
import { circlePath, closedSmoothPath, openPath } from "./pathShapes";
import { resample } from "./resample";
import { newStabilizer, stabilize, type StabilizerState } from "./stabilize";
import { clamp, fmt } from "./vec";

export type StrokeStyle = PenStyle | "highlighter";

export const STREAMLINE: Readonly<Record<StrokeStyle, number>> = {
  basic: 0.5,
  pro: 0.45,
  calligraphy: 0.4,
  highlighter: 0.5,
};

/** Pro pen: how much light pressure thins the line, and the tapered lengths at each end. */
const PRO_THINNING = 0.65;
const PRO_TAPER_START = 6;
const PRO_TAPER_END = 10;
/** Calligraphy nib: its slant and the number of outline samples. */
const NIB_ANGLE = (-35 * Math.PI) / 180;
const NIB_SAMPLES = 16;

/**
 * Most points a drawn stroke is built from, by style. A stroke with more
 * samples than half its budget is thinned, and one too long for its budget
 * is resampled with a longer step, so drawing any stroke costs a bounded
 * amount whatever its numbers. Real handwriting stays well below; the
 * budgets shrink as each point's outline grows (a line segment, a capsule,
 * a nib hull).
 */
export const SAMPLE_BUDGET: Readonly<Record<StrokeStyle, number>> = {
  basic: 8192,
  highlighter: 8192,
  pro: 4096,
  calligraphy: 2048,
};

export interface StrokePath {
  readonly d: string;
  /** True: draw the path with a stroke of the item's size; false: fill it. */
  readonly stroked: boolean;
}

export function resampleStep(style: StrokeStyle, size: number): number {
  switch (style) {
    case "basic":
      return clamp(0.25 * size, 0.5, 2);
    case "pro":
      return Math.max(0.75, (0.75 * size) / 2);
    case "calligraphy":
      return Math.max(0.75, 0.3 * size);
    case "highlighter":
      return 3;
  }
}

/** Radius at each point of a pro stroke, tapered at both ends and smoothed. */
export function proRadii(
  pts: readonly number[],
  size: number,
  taperStart = true,
  taperEnd = true,
): number[] {
  const n = pts.length / 3;
  const arc = [0];
  for (let i = 1; i < n; i++)
    arc.push(
      arc[i - 1]! +
        Math.hypot(
          pts[i * 3]! - pts[i * 3 - 3]!,
          pts[i * 3 + 1]! - pts[i * 3 - 2]!,
        ),
    );
  const total = arc[n - 1] ?? 0;
  const radii = arc.map((s, i) => {
    let factor = 1 - PRO_THINNING * (1 - clamp(pts[i * 3 + 2]!, 0, 1) ** 0.8);
    if (taperStart && s < PRO_TAPER_START)
      factor *= 0.4 + 0.6 * (s / PRO_TAPER_START);
    const rest = total - s;
    if (taperEnd && rest < PRO_TAPER_END)
      factor *= 0.5 + 0.5 * (rest / PRO_TAPER_END);
    return (size / 2) * Math.max(0.4, factor);
  });
  for (let pass = 0; pass < 2; pass++)
    for (let i = 1; i < n - 1; i++)
      radii[i] = (radii[i - 1]! + 2 * radii[i]! + radii[i + 1]!) / 4;
  return radii;
}

const n2 = (v: number) => fmt(v, 2);

/** Closed hull of two circles, or the larger one when it holds the other. */
export function capsulePath(
  x0: number,
  y0: number,
  r0: number,
  x1: number,
  y1: number,
  r1: number,
): string {
  const d = Math.hypot(x1 - x0, y1 - y0);
  if (d <= Math.abs(r0 - r1) + 0.000001)
    return r0 >= r1 ? circlePath(x0, y0, r0) : circlePath(x1, y1, r1);
  const q = Math.atan2(y1 - y0, x1 - x0);
  const m = Math.acos(clamp((r0 - r1) / d, -1, 1));
  const at = (x: number, y: number, r: number, a: number) =>
    `${n2(x + r * Math.cos(a))} ${n2(y + r * Math.sin(a))}`;
  // Both arcs turn the same way: round the far side of P1, then back round P0.
  return (
    `M${at(x0, y0, r0, q + m)}L${at(x1, y1, r1, q + m)}` +
    `A${n2(r1)} ${n2(r1)} 0 ${m > Math.PI / 2 ? 1 : 0} 0 ${at(x1, y1, r1, q - m)}` +
    `L${at(x0, y0, r0, q - m)}` +
    `A${n2(r0)} ${n2(r0)} 0 ${m < Math.PI / 2 ? 1 : 0} 0 ${at(x0, y0, r0, q + m)}Z`
  );
}

export function proOutline(
  pts: readonly number[],
  size: number,
  from = 0,
  to = pts.length / 3,
  radii = proRadii(pts, size),
): string {
  if (to - from === 1)
    return circlePath(pts[from * 3]!, pts[from * 3 + 1]!, radii[from]!);
  let d = "";
  for (let i = from; i < to - 1; i++)
    d += capsulePath(
      pts[i * 3]!,
      pts[i * 3 + 1]!,
      radii[i]!,
      pts[i * 3 + 3]!,
      pts[i * 3 + 4]!,
      radii[i + 1]!,
    );
  return d;
}

const byXThenY = (a: Point, b: Point) => a[0] - b[0] || a[1] - b[1];

/** The nib outline about the origin, sampled once and sorted for the hull. */
const NIB_SORTED: readonly Point[] = Array.from(
  { length: NIB_SAMPLES },
  (_, k) => {
    const a = (k * 2 * Math.PI) / NIB_SAMPLES;
    const u = Math.cos(a) / 2;
    const v = Math.sin(a) / 8;
    return [
      u * Math.cos(NIB_ANGLE) - v * Math.sin(NIB_ANGLE),
      u * Math.sin(NIB_ANGLE) + v * Math.cos(NIB_ANGLE),
    ] as const;
  },
).sort(byXThenY);

/** The nib at a point; moving keeps the sorted order. */
function nibAt(x: number, y: number, size: number): Point[] {
  return NIB_SORTED.map(([u, v]) => [x + u * size, y + v * size] as const);
}

function mergeSorted(a: readonly Point[], b: readonly Point[]): Point[] {
  const out: Point[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length)
    out.push(byXThenY(a[i]!, b[j]!) <= 0 ? a[i++]! : b[j++]!);
  while (i < a.length) out.push(a[i++]!);
  while (j < b.length) out.push(b[j++]!);
  return out;
}

const cross = (o: Point, a: Point, b: Point) =>
  (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);

/** Monotone-chain convex hull of points sorted by x then y, collinear points dropped. */
function hullOfSorted(sorted: readonly Point[]): Point[] {
  if (sorted.length < 3) return [...sorted];
  const hull: Point[] = [];
  const walk = (from: number, to: number, step: number) => {
    const base = hull.length;
    for (let k = from; k !== to; k += step) {
      const p = sorted[k]!;
      while (
        hull.length >= base + 2 &&
        cross(hull[hull.length - 2]!, hull[hull.length - 1]!, p) <= 0
      )
        hull.pop();
      hull.push(p);
    }
    hull.pop();
  };
  walk(0, sorted.length, 1);
  walk(sorted.length - 1, -1, -1);
  return hull;
}

/** Monotone-chain convex hull, collinear points dropped. */
export function convexHull(points: readonly Point[]): Point[] {
  return hullOfSorted([...points].sort(byXThenY));
}

export function calligraphyOutline(
  pts: readonly number[],
  size: number,
  from = 0,
  to = pts.length / 3,
): string {
  const nib = (i: number) => nibAt(pts[i * 3]!, pts[i * 3 + 1]!, size);
  let previous = nib(from);
  if (to - from === 1) return closedSmoothPath(hullOfSorted(previous));
  let d = "";
  for (let i = from; i < to - 1; i++) {
    const next = nib(i + 1);
    d += closedSmoothPath(hullOfSorted(mergeSorted(previous, next)));
    previous = next;
  }
  return d;
}

/** Stabilised points of a stroke; `state` carries a growing stroke between calls. */
export function steadyPoints(
  pts: readonly number[],
  style: StrokeStyle,
  ts?: readonly number[],
  state: StabilizerState = newStabilizer(),
): number[] {
  return stabilize(pts, STREAMLINE[style], state, ts);
}

/** The outline of already stabilised points in the given style. */
export function outlineOf(
  steady: readonly number[],
  size: number,
  style: StrokeStyle,
): StrokePath {
  if (steady.length < 3)
    return { d: "", stroked: style === "basic" || style === "highlighter" };
  if (style === "pro" && steady.length < 6)
    return { d: circlePath(steady[0]!, steady[1]!, size / 2), stroked: false };
  const pts = resample(steady, resampleStep(style, size), SAMPLE_BUDGET[style]);
  switch (style) {
    case "pro":
      return { d: proOutline(pts, size), stroked: false };
    case "calligraphy":
      return { d: calligraphyOutline(pts, size), stroked: false };
    default:
      return { d: openPath(pts), stroked: true };
  }
}

/** Every k-th sample and the last, so that at most `most` remain; time stamps alike. */
function thinned(
  pts: readonly number[],
  ts: readonly number[] | undefined,
  most: number,
): { pts: readonly number[]; ts?: readonly number[] } {
  const n = Math.floor(pts.length / 3);
  if (n <= most) return { pts, ts };
  const timed = !!ts && ts.length >= n;
  const stride = Math.ceil((n - 1) / (most - 1));
  const keptPts: number[] = [];
  const keptTs: number[] = [];
  const keep = (i: number) => {
    keptPts.push(pts[i * 3]!, pts[i * 3 + 1]!, pts[i * 3 + 2]!);
    if (timed) keptTs.push(ts![i]!);
  };
  for (let i = 0; i < n - 1; i += stride) keep(i);
  keep(n - 1);
  return timed ? { pts: keptPts, ts: keptTs } : { pts: keptPts };
}

/** The stroke path of a style: stabilise, resample, outline, within the style's budget. */
export function strokePath(
  pts: readonly number[],
  size: number,
  style: StrokeStyle,
  ts?: readonly number[],
): StrokePath {
  const input = thinned(pts, ts, SAMPLE_BUDGET[style] / 2);
  return outlineOf(steadyPoints(input.pts, style, input.ts), size, style);
}
