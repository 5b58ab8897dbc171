/**
 * Resamples stabilised points along cubic splines so curves stay round at any
 * zoom; sharp turns split the spline so corners are not rounded off.
 */
import { dist, legCos } from "./vec";

const TINY = 0.000001;
const SPLIT_COS = 0.17;

/** Second derivatives of a spline with parabolic ends, by the tridiagonal algorithm. */
function splineMoments(t: readonly number[], y: readonly number[]): number[] {
  const n = t.length;
  const a = new Array<number>(n).fill(0);
  const b = new Array<number>(n).fill(0);
  const c = new Array<number>(n).fill(0);
  const d = new Array<number>(n).fill(0);
  b[0] = 1;
  c[0] = -1;
  a[n - 1] = -1;
  b[n - 1] = 1;
  for (let i = 1; i < n - 1; i++) {
    const h0 = t[i]! - t[i - 1]!;
    const h1 = t[i + 1]! - t[i]!;
    a[i] = h0 / 6;
    b[i] = (h0 + h1) / 3;
    c[i] = h1 / 6;
    d[i] = (y[i + 1]! - y[i]!) / h1 - (y[i]! - y[i - 1]!) / h0;
  }
  for (let i = 1; i < n; i++) {
    const w = a[i]! / b[i - 1]!;
    b[i] = b[i]! - w * c[i - 1]!;
    d[i] = d[i]! - w * d[i - 1]!;
  }
  const m = new Array<number>(n).fill(0);
  m[n - 1] = d[n - 1]! / b[n - 1]!;
  for (let i = n - 2; i >= 0; i--) m[i] = (d[i]! - c[i]! * m[i + 1]!) / b[i]!;
  return m.map((v) => (Number.isFinite(v) ? v : 0));
}

function splineAt(
  t: readonly number[],
  y: readonly number[],
  m: readonly number[],
  i: number,
  u: number,
): number {
  const h = t[i + 1]! - t[i]!;
  const l = t[i + 1]! - u;
  const r = u - t[i]!;
  return (
    (m[i]! * l * l * l) / (6 * h) +
    (m[i + 1]! * r * r * r) / (6 * h) +
    (y[i]! / h - (m[i]! * h) / 6) * l +
    (y[i + 1]! / h - (m[i + 1]! * h) / 6) * r
  );
}

function resampleRun(
  pts: readonly number[],
  from: number,
  to: number,
  step: number,
  out: number[],
): void {
  const x = (i: number) => pts[i * 3]!;
  const y = (i: number) => pts[i * 3 + 1]!;
  const p = (i: number) => pts[i * 3 + 2]!;
  if (to - from === 1) {
    const steps = Math.max(
      1,
      Math.ceil(dist(x(from), y(from), x(to), y(to)) / step),
    );
    for (let k = 1; k <= steps; k++) {
      const u = k / steps;
      out.push(
        x(from) + (x(to) - x(from)) * u,
        y(from) + (y(to) - y(from)) * u,
        p(from) + (p(to) - p(from)) * u,
      );
    }
    return;
  }
  const t = [0];
  const xs = [x(from)];
  const ys = [y(from)];
  for (let i = from + 1; i <= to; i++) {
    t.push(
      t[t.length - 1]! + Math.max(TINY, dist(x(i - 1), y(i - 1), x(i), y(i))),
    );
    xs.push(x(i));
    ys.push(y(i));
  }
  const mx = splineMoments(t, xs);
  const my = splineMoments(t, ys);
  for (let i = 0; i < t.length - 1; i++) {
    const chord = dist(xs[i]!, ys[i]!, xs[i + 1]!, ys[i + 1]!);
    const steps = Math.max(1, Math.ceil(chord / step));
    const p0 = p(from + i);
    const p1 = p(from + i + 1);
    for (let k = 1; k < steps; k++) {
      const u = t[i]! + ((t[i + 1]! - t[i]!) * k) / steps;
      out.push(
        splineAt(t, xs, mx, i, u),
        splineAt(t, ys, my, i, u),
        p0 + ((p1 - p0) * k) / steps,
      );
    }
    out.push(xs[i + 1]!, ys[i + 1]!, p1);
  }
}

/**
 * The step that keeps a resampling within `budget` output points: `step`
 * itself unless the stroke is so long that its samples would exceed the
 * budget, in which case the stroke's length is shared out over the budget.
 * Every input point is kept, so inputs beyond the budget leave no room.
 */
function budgetedStep(
  pts: readonly number[],
  step: number,
  budget: number,
): number {
  const n = Math.floor(pts.length / 3);
  let length = 0;
  for (let i = 1; i < n; i++)
    length += dist(
      pts[i * 3 - 3]!,
      pts[i * 3 - 2]!,
      pts[i * 3]!,
      pts[i * 3 + 1]!,
    );
  // Each span adds ceil(chord / step) points, fewer than chord / step + 1 (one spare for rounding).
  const room = budget - n - 1;
  if (length / step <= room) return step;
  return room > 0 ? length / room : Infinity;
}

/**
 * Resamples flat triples with at most `step` units between outputs, and at
 * most `budget` outputs (or the input's own points, when they are more): the
 * step grows for strokes too long for the budget.
 */
export function resample(
  pts: readonly number[],
  step: number,
  budget = Infinity,
): number[] {
  const n = Math.floor(pts.length / 3);
  if (n < 3) return pts.slice(0, n * 3);
  step = budgetedStep(pts, step, budget);
  const out = pts.slice(0, 3);
  let runStart = 0;
  for (let i = 1; i < n; i++) {
    let split = i === n - 1;
    if (!split) {
      const ix = pts[i * 3]! - pts[i * 3 - 3]!;
      const iy = pts[i * 3 + 1]! - pts[i * 3 - 2]!;
      const ox = pts[i * 3 + 3]! - pts[i * 3]!;
      const oy = pts[i * 3 + 4]! - pts[i * 3 + 1]!;
      split =
        Math.hypot(ix, iy) > TINY &&
        Math.hypot(ox, oy) > TINY &&
        legCos(ix, iy, ox, oy) < SPLIT_COS;
    }
    if (split) {
      resampleRun(pts, runStart, i, step, out);
      runStart = i;
    }
  }
  return out;
}
