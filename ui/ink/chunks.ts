/**
 * A growing stroke as finished chunks plus a live tail, so each new sample
 * redraws a bounded piece however long the stroke gets.
 */
import {
  calligraphyOutline,
  proOutline,
  proRadii,
  resampleStep,
  SAMPLE_BUDGET,
  steadyPoints,
  type StrokeStyle,
} from "./penStyles";
import { openPath } from "./pathShapes";
import { resample } from "./resample";
import { newStabilizer, type StabilizerState } from "./stabilize";

const WHOLE_BELOW = 250;
const CHUNK = 160;
const LEAD = 90;
/** Chunks overlap by this many points on each side so no seam shows. */
const OVERLAP = 2;

export interface ChunkCache {
  key: string;
  chunks: { sig: string; d: string }[];
  stabilizer: StabilizerState;
}

export function newChunkCache(): ChunkCache {
  return { key: "", chunks: [], stabilizer: newStabilizer() };
}

export interface ChunkedPath {
  readonly frozen: readonly string[];
  readonly tail: string;
}

function piece(
  steady: readonly number[],
  from: number,
  to: number,
  size: number,
  style: StrokeStyle,
  last: boolean,
): string {
  const slice = steady.slice(from * 3, to * 3);
  if (style === "pro" && slice.length < 6 && from === 0)
    return proOutline(slice, size);
  const pts =
    slice.length >= 6
      ? resample(slice, resampleStep(style, size), SAMPLE_BUDGET[style])
      : slice;
  if (style === "pro")
    return proOutline(
      pts,
      size,
      0,
      pts.length / 3,
      proRadii(pts, size, from === 0, last),
    );
  if (style === "calligraphy") return calligraphyOutline(pts, size);
  return openPath(pts);
}

export function chunkedStrokePath(
  pts: readonly number[],
  size: number,
  style: StrokeStyle,
  cache: ChunkCache,
  ts?: readonly number[],
): ChunkedPath {
  const key = `${style}|${size}`;
  if (cache.key !== key) Object.assign(cache, newChunkCache(), { key });
  const steady = steadyPoints(pts, style, ts, cache.stabilizer);
  const n = steady.length / 3;
  if (n === 0) return { frozen: [], tail: "" };
  if (n < WHOLE_BELOW) {
    cache.chunks = [];
    return { frozen: [], tail: piece(steady, 0, n, size, style, true) };
  }
  const count = Math.floor((n - LEAD) / CHUNK);
  cache.chunks.length = Math.min(cache.chunks.length, count);
  for (let i = 0; i < count; i++) {
    const from = Math.max(0, CHUNK * i - OVERLAP);
    const to = CHUNK * (i + 1) + OVERLAP + 1;
    const e = (to - 1) * 3;
    const sig = `${steady[e]},${steady[e + 1]},${steady[e + 2]}`;
    const known = cache.chunks[i];
    if (known?.sig !== sig) {
      cache.chunks[i] = { sig, d: piece(steady, from, to, size, style, false) };
      // Later chunks were built on the old points.
      cache.chunks.length = i + 1;
    }
  }
  return {
    frozen: cache.chunks.map((c) => c.d),
    tail: piece(steady, CHUNK * count - OVERLAP, n, size, style, true),
  };
}
