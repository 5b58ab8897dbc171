/** SVG paths of the shape kinds, from the two corners of an item. */
import { UNIT_POLYGONS, rotateAbout } from "./geometry";
import type { InkItem, Point } from "./types";
import { fmt } from "./vec";

/** Shape numbers carry one decimal. */
const n1 = (v: number): string => fmt(v, 1);
const pt = (p: Point): string => `${n1(p[0])} ${n1(p[1])}`;

export const ARROW_HEAD_MIN = 10;
export const ARROW_HEAD_ANGLE = 0.5;

export function arrowHeadLength(size: number): number {
  return Math.max(ARROW_HEAD_MIN, 4 * size);
}

function head(tip: Point, from: Point, size: number): string {
  const back = Math.atan2(from[1] - tip[1], from[0] - tip[0]);
  const len = arrowHeadLength(size);
  return [-ARROW_HEAD_ANGLE, ARROW_HEAD_ANGLE]
    .map(
      (a) =>
        `M${pt(tip)}L${pt([tip[0] + len * Math.cos(back + a), tip[1] + len * Math.sin(back + a)])}`,
    )
    .join("");
}

const polygon = (points: readonly Point[]): string =>
  `M${pt(points[0]!)}${points
    .slice(1)
    .map((p) => `L${pt(p)}`)
    .join("")}Z`;

export function shapePath(item: InkItem): string {
  const [x1 = 0, y1 = 0, , x2 = 0, y2 = 0] = item.pts;
  const a: Point = [x1, y1];
  const b: Point = [x2, y2];
  switch (item.kind) {
    case "line":
      return `M${pt(a)}L${pt(b)}`;
    case "arrow":
      return `M${pt(a)}L${pt(b)}${head(b, a, item.size)}`;
    case "dblarrow":
      return `M${pt(a)}L${pt(b)}${head(b, a, item.size)}${head(a, b, item.size)}`;
  }
  const x = Math.min(x1, x2);
  const y = Math.min(y1, y2);
  const w = Math.abs(x2 - x1);
  const h = Math.abs(y2 - y1);
  const cx = x + w / 2;
  const cy = y + h / 2;
  const turn = item.turn ?? 0;
  const deg = n1((turn * 180) / Math.PI);
  const rot = (p: Point): Point => (turn ? rotateAbout(p, cx, cy, turn) : p);
  const unit = UNIT_POLYGONS[item.kind];
  if (unit) return polygon(unit.map(([u, v]) => rot([x + u * w, y + v * h])));
  switch (item.kind) {
    case "rect":
      if (!turn) return `M${n1(x1)} ${n1(y1)}H${n1(x2)}V${n1(y2)}H${n1(x1)}Z`;
      return polygon([
        rot([x, y]),
        rot([x + w, y]),
        rot([x + w, y + h]),
        rot([x, y + h]),
      ]);
    case "roundrect": {
      const r = 0.2 * Math.min(w, h);
      const arc = (p: Point) => `A${n1(r)} ${n1(r)} ${deg} 0 1 ${pt(rot(p))}`;
      return (
        `M${pt(rot([x + r, y]))}L${pt(rot([x + w - r, y]))}${arc([x + w, y + r])}` +
        `L${pt(rot([x + w, y + h - r]))}${arc([x + w - r, y + h])}` +
        `L${pt(rot([x + r, y + h]))}${arc([x, y + h - r])}` +
        `L${pt(rot([x, y + r]))}${arc([x + r, y])}Z`
      );
    }
    case "ellipse": {
      const rx = w / 2;
      const ry = h / 2;
      if (!turn)
        return `M${n1(cx - rx)} ${n1(cy)}a${n1(rx)} ${n1(ry)} 0 1 0 ${n1(2 * rx)} 0a${n1(rx)} ${n1(ry)} 0 1 0 ${n1(-2 * rx)} 0Z`;
      const left = pt(rot([cx - rx, cy]));
      const right = pt(rot([cx + rx, cy]));
      return `M${left}A${n1(rx)} ${n1(ry)} ${deg} 1 0 ${right}A${n1(rx)} ${n1(ry)} ${deg} 1 0 ${left}Z`;
    }
    default:
      return "";
  }
}
