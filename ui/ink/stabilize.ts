/**
 * Steadies raw pen samples: points are smoothed by a Gaussian window along the
 * stroke (in time when time stamps exist, else in arc length) that shrinks
 * towards corners and ends, so sharp turns and the stroke's ends stay put.
 * The state lets a growing stroke recompute only its tail.
 */
import { dist, legCos } from "./vec";

/** Samples closer than this to the last kept one add nothing. */
const MIN_STEP = 0.35;
/** Turning values below this mark a corner (about 100 degrees of turn). */
const CORNER_COS = -0.17;
const PRESSURE_REACH = 9;
const PRESSURE_SIGMA = 3;
/** Time stamps of kept points advance by at least this many ms. */
const MIN_DT = 0.5;

export interface StabilizerState {
  consumed: number;
  firstX: number;
  firstY: number;
  lastX: number;
  sl: number;
  timed: boolean;
  /** Kept points as x, y, p triples, their times, arc lengths and turning values. */
  kept: number[];
  times: number[];
  arc: number[];
  turn: number[];
  corners: number[];
  out: number[];
  /** The kept point that the newest sample displaced, restored by the next call. */
  displaced: [number, number, number, number] | null;
}

export function newStabilizer(): StabilizerState {
  return {
    consumed: 0,
    firstX: NaN,
    firstY: NaN,
    lastX: NaN,
    sl: NaN,
    timed: false,
    kept: [],
    times: [],
    arc: [],
    turn: [],
    corners: [0],
    out: [],
    displaced: null,
  };
}

interface Windows {
  f: number;
  p: number;
  b: number;
}

function windowsFor(sl: number, timed: boolean): Windows {
  const f = 0.9 + 2.3 * sl;
  const p = Math.max(3, 1.6 + 4 * sl);
  return { f, p, b: timed ? 3 * (2 + 20 * sl) : 3 * f };
}

function turningAt(s: StabilizerState, j: number, p: number): number {
  const n = s.arc.length;
  const arc = s.arc;
  let a = j;
  while (a > 0 && arc[j]! - arc[a]! < p) a--;
  let z = j;
  while (z < n - 1 && arc[z]! - arc[j]! < p) z++;
  const k = s.kept;
  const inX = k[j * 3]! - k[a * 3]!;
  const inY = k[j * 3 + 1]! - k[a * 3 + 1]!;
  const outX = k[z * 3]! - k[j * 3]!;
  const outY = k[z * 3 + 1]! - k[j * 3 + 1]!;
  if (Math.hypot(inX, inY) < 0.3 * p || Math.hypot(outX, outY) < 0.3 * p)
    return 1;
  return legCos(inX, inY, outX, outY);
}

function findCorners(s: StabilizerState, p: number): number[] {
  const corners = [0];
  const t = s.turn;
  for (let j = 1; j < t.length - 1; j++) {
    const v = t[j]!;
    if (
      v < CORNER_COS &&
      v <= t[j - 1]! &&
      v < t[j + 1]! &&
      s.arc[j]! - s.arc[corners[corners.length - 1]!]! > p
    )
      corners.push(j);
  }
  return corners;
}

/** The first index whose value lies within `reach` before `values[at]`. */
function firstWithin(
  values: readonly number[],
  at: number,
  reach: number,
): number {
  let i = at;
  while (i > 0 && values[at]! - values[i - 1]! <= reach) i--;
  return i;
}

function gaussianMean(
  s: StabilizerState,
  c: number,
  lo: number,
  hi: number,
  param: readonly number[],
  radius: number,
  sigma: number,
  arcLimit: number,
  channel: number,
): number {
  let sum = 0;
  let weight = 0;
  const centre = param[c]!;
  const add = (i: number) => {
    const d = param[i]! - centre;
    const w = Math.exp(-(d * d) / (2 * sigma * sigma));
    sum += w * s.kept[i * 3 + channel]!;
    weight += w;
  };
  for (
    let i = c;
    i >= lo &&
    centre - param[i]! <= radius &&
    s.arc[c]! - s.arc[i]! <= arcLimit;
    i--
  )
    add(i);
  for (
    let i = c + 1;
    i <= hi &&
    param[i]! - centre <= radius &&
    s.arc[i]! - s.arc[c]! <= arcLimit;
    i++
  )
    add(i);
  return weight > 0 ? sum / weight : s.kept[c * 3 + channel]!;
}

/**
 * Feeds the stroke's points (flat triples) to the stabiliser and returns its
 * output points as flat triples. `ts` is used when it has one entry per point.
 */
export function stabilize(
  pts: readonly number[],
  sl: number,
  state: StabilizerState = newStabilizer(),
  ts?: readonly number[],
): number[] {
  const n = Math.floor(pts.length / 3);
  const timed = !!ts && ts.length >= n && n > 0;
  const s = state;
  const changed =
    s.sl !== sl ||
    s.timed !== timed ||
    n * 3 < s.consumed ||
    (s.consumed > 0 &&
      (pts[0] !== s.firstX ||
        pts[1] !== s.firstY ||
        pts[s.consumed - 3] !== s.lastX));
  if (changed) {
    Object.assign(s, newStabilizer(), { sl, timed });
  }
  if (n === 0) return [];
  if (n * 3 === s.consumed) return s.out;

  const kept = s.kept;
  const oldCount = kept.length / 3;
  if (s.displaced) {
    const [x, y, p, t] = s.displaced;
    kept.splice(kept.length - 3, 3, x, y, p);
    s.times[s.times.length - 1] = t;
    s.displaced = null;
  }
  let lastTime = s.times[s.times.length - 1] ?? -Infinity;
  for (let i = s.consumed / 3; i < n; i++) {
    const x = pts[i * 3]!;
    const y = pts[i * 3 + 1]!;
    const pr = pts[i * 3 + 2]!;
    const t = timed ? Math.max(ts![i]!, lastTime + MIN_DT) : 0;
    const count = kept.length / 3;
    const isLast = i === n - 1;
    if (
      count > 0 &&
      dist(kept[count * 3 - 3]!, kept[count * 3 - 2]!, x, y) < MIN_STEP
    ) {
      if (isLast && count > 1) {
        // The stroke ends exactly at the pen; the kept point comes back next call.
        s.displaced = [
          kept[count * 3 - 3]!,
          kept[count * 3 - 2]!,
          kept[count * 3 - 1]!,
          s.times[count - 1]!,
        ];
        kept.splice(kept.length - 3, 3, x, y, pr);
        s.times[count - 1] = t;
        lastTime = t;
      }
      continue;
    }
    kept.push(x, y, pr);
    s.times.push(t);
    lastTime = t;
  }
  s.consumed = n * 3;
  s.firstX = pts[0]!;
  s.firstY = pts[1]!;
  s.lastX = pts[n * 3 - 3]!;

  const count = kept.length / 3;
  // The first kept point that may differ from what the previous call saw.
  const changedFrom = Math.max(0, Math.min(oldCount - 1, count - 1));
  s.arc.length = Math.min(s.arc.length, changedFrom);
  for (let i = s.arc.length; i < count; i++)
    s.arc.push(
      i === 0
        ? 0
        : s.arc[i - 1]! +
            dist(
              kept[i * 3 - 3]!,
              kept[i * 3 - 2]!,
              kept[i * 3]!,
              kept[i * 3 + 1]!,
            ),
    );

  const { f, p, b } = windowsFor(sl, timed);
  const param = timed ? s.times : s.arc;
  const turnFrom = firstWithin(s.arc, changedFrom, p + 1);
  s.turn.length = Math.min(s.turn.length, turnFrom);
  for (let j = s.turn.length; j < count; j++)
    s.turn.push(count >= 3 ? turningAt(s, j, p) : 1);

  let start = Math.min(
    firstWithin(s.arc, changedFrom, Math.max(p, 9) + 2),
    firstWithin(param, changedFrom, b + 1),
  );
  const corners = findCorners(s, p);
  const old = new Set(s.corners);
  const now = new Set(corners);
  for (const k of [
    ...corners.filter((c) => !old.has(c)),
    ...s.corners.filter((c) => !now.has(c)),
  ])
    if (k < count)
      start = Math.min(
        start,
        firstWithin(param, k, b + 1),
        firstWithin(s.arc, k, 2),
      );
  s.corners = corners;

  const out = s.out;
  out.length = Math.min(out.length, start * 3);
  const arcLimit = timed ? 3 * f : Infinity;
  let segment = 0;
  for (let c = out.length / 3; c < count; c++) {
    while (segment + 1 < corners.length && corners[segment + 1]! <= c)
      segment++;
    const e = corners[segment]!;
    const z = corners[segment + 1] ?? count - 1;
    let x = kept[c * 3]!;
    let y = kept[c * 3 + 1]!;
    if (c !== 0 && c !== count - 1 && c !== e) {
      const radius = Math.min(b, param[c]! - param[e]!, param[z]! - param[c]!);
      const sigma = Math.max(0.001, radius / 3);
      x = gaussianMean(s, c, e, z, param, radius, sigma, arcLimit, 0);
      y = gaussianMean(s, c, e, z, param, radius, sigma, arcLimit, 1);
    }
    const pr = gaussianMean(
      s,
      c,
      0,
      count - 1,
      s.arc,
      PRESSURE_REACH,
      PRESSURE_SIGMA,
      Infinity,
      2,
    );
    out.push(x, y, pr);
  }
  return out;
}
