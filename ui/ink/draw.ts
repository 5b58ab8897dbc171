/** `draw`: the path record of an item, cached per item object. */
import { strokePath } from "./penStyles";
import { shapePath } from "./shapes";
import type { InkItem } from "./types";
import { isShape } from "./types";

export interface PathRecord {
  readonly d: string;
  readonly fill: string;
  readonly stroke: string;
  readonly sw: number;
  readonly cap: "round";
  readonly opacity: number;
  readonly fillOpacity?: number;
  readonly strokeOpacity?: number;
}

/**
 * Path records of drawn items, least recently drawn first. A calligraphy
 * stroke's path alone runs to a hundred thousand characters, so the cache is
 * bounded by the memory it keeps alive: path text (two bytes a character),
 * the item's points it holds on to, and a fixed cost per entry.
 */
export const PATH_CACHE_BYTES = 64 * 1024 * 1024;
const ENTRY_BYTES = 256;

interface CacheEntry {
  readonly key: string;
  readonly record: PathRecord;
  readonly bytes: number;
}

const cache = new Map<InkItem, CacheEntry>();
let cachedBytes = 0;

function forget(item: InkItem, entry: CacheEntry): void {
  cache.delete(item);
  cachedBytes -= entry.bytes;
}

function remember(item: InkItem, key: string, record: PathRecord): void {
  const old = cache.get(item);
  if (old) forget(item, old);
  const bytes =
    ENTRY_BYTES + 2 * (key.length + record.d.length) + 8 * item.pts.length;
  cache.set(item, { key, record, bytes });
  cachedBytes += bytes;
  // Map order is insertion order: the first entries are the least recently drawn.
  for (const [oldest, entry] of cache) {
    if (cachedBytes <= PATH_CACHE_BYTES || oldest === item) break;
    forget(oldest, entry);
  }
}

/** Memory the path cache keeps alive, in bytes as counted above. */
export function pathCacheBytes(): number {
  return cachedBytes;
}

/** What the record depends on; a stroke growing in place changes its point count and last point. */
function cacheKey(item: InkItem): string {
  const n = item.pts.length;
  return [
    n,
    item.size,
    item.color,
    item.opacity,
    item.style,
    item.fill,
    item.fillOpacity,
    item.kind,
    item.turn,
    item.pts[n - 3],
    item.pts[n - 2],
    item.pts[n - 1],
  ].join("|");
}

const finite = (v: number, fallback: number) =>
  Number.isFinite(v) ? v : fallback;

function build(item: InkItem): PathRecord {
  const size = Math.max(0, finite(item.size, 0));
  const opacity = finite(item.opacity, 1);
  if (item.kind === "image")
    return {
      d: "",
      fill: "none",
      stroke: "none",
      sw: 0,
      cap: "round",
      opacity,
    };
  if (isShape(item.kind)) {
    return {
      d: shapePath(item),
      fill: item.fill ?? "none",
      stroke: item.color,
      sw: size,
      cap: "round",
      opacity: 1,
      fillOpacity: item.fillOpacity ?? 1,
      strokeOpacity: opacity,
    };
  }
  const style =
    item.kind === "highlighter" ? "highlighter" : (item.style ?? "basic");
  const { d, stroked } = strokePath(item.pts, size, style, item.ts);
  return stroked
    ? { d, fill: "none", stroke: item.color, sw: size, cap: "round", opacity }
    : { d, fill: item.color, stroke: "none", sw: 0, cap: "round", opacity };
}

export function draw(item: InkItem): PathRecord {
  const key = cacheKey(item);
  const hit = cache.get(item);
  if (hit?.key === key) {
    // Drawn again: now the most recent.
    cache.delete(item);
    cache.set(item, hit);
    return hit.record;
  }
  const record = build(item);
  remember(item, key, record);
  return record;
}
