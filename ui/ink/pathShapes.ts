/** SVG path text for open strokes, closed smooth outlines and dots. */
import type { Point } from "./types";
import { fmt } from "./vec";

/** Stroke numbers carry two decimals. */
const n2 = (v: number): string => fmt(v, 2);

/** Open path through flat triples from point `from` up to, not including, `to`. */
export function openPath(
  pts: readonly number[],
  from = 0,
  to = Math.floor(pts.length / 3),
): string {
  const count = to - from;
  if (count <= 0) return "";
  const x = (i: number) => pts[(from + i) * 3]!;
  const y = (i: number) => pts[(from + i) * 3 + 1]!;
  if (count === 1) return `M${n2(x(0))} ${n2(y(0))}h0.01`;
  if (count === 2) return `M${n2(x(0))} ${n2(y(0))}L${n2(x(1))} ${n2(y(1))}`;
  let d = `M${n2(x(0))} ${n2(y(0))}`;
  for (let i = 1; i < count - 1; i++) {
    const mx = (x(i) + x(i + 1)) / 2;
    const my = (y(i) + y(i + 1)) / 2;
    d += `Q${n2(x(i))} ${n2(y(i))} ${n2(mx)} ${n2(my)}`;
  }
  return `${d}L${n2(x(count - 1))} ${n2(y(count - 1))}`;
}

export function closedSmoothPath(points: readonly Point[]): string {
  if (points.length === 0) return "";
  if (points.length < 3) {
    const [first, ...rest] = points;
    return `M${n2(first![0])} ${n2(first![1])}${rest.map((p) => `L${n2(p[0])} ${n2(p[1])}`).join("")}Z`;
  }
  const mid = (a: Point, b: Point) =>
    `${n2((a[0] + b[0]) / 2)} ${n2((a[1] + b[1]) / 2)}`;
  let d = `M${mid(points[points.length - 1]!, points[0]!)}`;
  points.forEach((p, i) => {
    d += `Q${n2(p[0])} ${n2(p[1])} ${mid(p, points[(i + 1) % points.length]!)}`;
  });
  return `${d}Z`;
}

export function circlePath(x: number, y: number, r: number): string {
  return `M${n2(x - r)} ${n2(y)}a${n2(r)} ${n2(r)} 0 1 0 ${n2(2 * r)} 0a${n2(r)} ${n2(r)} 0 1 0 ${n2(-2 * r)} 0Z`;
}
