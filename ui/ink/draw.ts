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

const cache = new WeakMap<InkItem, { key: string; record: PathRecord }>();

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
  if (hit?.key === key) return hit.record;
  const record = build(item);
  cache.set(item, { key, record });
  return record;
}
