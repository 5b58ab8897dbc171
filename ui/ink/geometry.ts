/** Page layout of a canvas and the geometry of single items. */
import type {
  CanvasPdf,
  CanvasSpec,
  InkItem,
  PageGeometry,
  PageSlot,
  Point,
  Rect,
  Size,
  Transform,
} from "./types";
import {
  LETTER,
  LETTER_H,
  LETTER_W,
  MAX_PAGES,
  PAGE_GAP,
  isClosed,
  isSegment,
} from "./types";

const HALF_GAP = PAGE_GAP / 2;

export function pdfSlot(pdf: CanvasPdf, index: number): PageSlot {
  if (pdf.layout) return pdf.layout[index] ?? { s: null };
  return index < pdf.pages ? { s: index } : { s: null };
}

/** The canvas's page count as a whole number from 1 to `MAX_PAGES`, whatever it was read as. */
export function pageCount(spec: CanvasSpec | null | undefined): number {
  const pages = spec?.pages;
  if (typeof pages !== "number" || !(pages >= 1)) return 1;
  return Math.min(MAX_PAGES, Math.floor(pages));
}

const geometryCache = new WeakMap<CanvasSpec, PageGeometry>();

export function pageSize(spec: CanvasSpec | null | undefined): PageGeometry {
  if (!spec) return LETTER;
  const cached = geometryCache.get(spec);
  if (cached) return cached;
  const base: Size = { w: spec.w || LETTER_W, h: spec.h || LETTER_H };
  let geometry: PageGeometry = base;
  const pdf = spec.pdf;
  const pages = pageCount(spec);
  if (pdf?.sizes) {
    const sizes: Size[] = [];
    const tops: number[] = [];
    let y = 0;
    let widest = 0;
    for (let i = 0; i < pages; i++) {
      const slot = pdfSlot(pdf, i);
      const size = (slot.s === null ? undefined : pdf.sizes[slot.s]) ?? base;
      const turned = (slot.r ?? 0) % 2 === 1 ? { w: size.h, h: size.w } : size;
      tops.push(y);
      sizes.push(turned);
      widest = Math.max(widest, turned.w);
      y += turned.h + PAGE_GAP;
    }
    geometry = { w: widest, h: base.h, sizes, tops };
  }
  geometryCache.set(spec, geometry);
  return geometry;
}

export function pageRect(g: PageGeometry, index: number): Rect {
  const size = g.sizes?.[index] ?? g;
  const y = g.tops?.[index] ?? index * (g.h + PAGE_GAP);
  return { x: (g.w - size.w) / 2, y, w: size.w, h: size.h };
}

export function stackHeight(g: PageGeometry, n: number): number {
  if (n <= 0) return 0;
  const last = pageRect(g, n - 1);
  return last.y + last.h;
}

export function pageIndexAt(
  y: number,
  n: number,
  g: PageGeometry = LETTER,
): number {
  const tops = g.tops;
  if (!tops) {
    // The boundary between two pages is the middle of the gap.
    const i = Math.floor((y + HALF_GAP) / (g.h + PAGE_GAP));
    return Math.max(0, Math.min(n - 1, i));
  }
  let lo = 0;
  let hi = Math.min(n, tops.length) - 1;
  let found = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid]! - HALF_GAP <= y) {
      found = mid;
      lo = mid + 1;
    } else hi = mid - 1;
  }
  return found;
}

export function pageAt(
  x: number,
  y: number,
  n: number,
  g: PageGeometry,
): number {
  const i = pageIndexAt(y, n, g);
  const r = pageRect(g, i);
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h ? i : -1;
}

export function strokePage(item: InkItem, n: number, g: PageGeometry): number {
  const y = item.pts[1];
  return y === undefined ? 0 : pageIndexAt(y, n, g);
}

export interface PlacedBox extends Rect {
  readonly top: number;
}

export function clampToPage(
  box: Rect,
  n: number,
  fit = true,
  g: PageGeometry = LETTER,
): PlacedBox {
  const count = g.tops ? Math.min(n, g.tops.length) : n;
  const page = pageRect(g, pageIndexAt(box.y + box.h / 2, count, g));
  const scale = fit ? Math.min(1, page.w / box.w, page.h / box.h) : 1;
  const w = box.w * scale;
  const h = box.h * scale;
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  return {
    x: Math.max(page.x, Math.min(page.x + page.w - w, cx - w / 2)),
    y: Math.max(page.y, Math.min(page.y + page.h - h, cy - h / 2)),
    w,
    h,
    top: page.y,
  };
}

export interface ImageBox {
  /** The visible box, after crop and rotation. */
  readonly box: Rect;
  readonly cx: number;
  readonly cy: number;
  /** Quarter turns clockwise. */
  readonly rot: number;
  /** The visible box before rotation: the clip when cropped. */
  readonly inner: Rect;
  /** Where the whole, uncropped picture is drawn (before rotation). */
  readonly full: Rect;
  readonly cropped: boolean;
}

export function imageBox(item: InkItem): ImageBox {
  const [x1 = 0, y1 = 0, , x2 = 0, y2 = 0] = item.pts;
  const box = {
    x: Math.min(x1, x2),
    y: Math.min(y1, y2),
    w: Math.abs(x2 - x1),
    h: Math.abs(y2 - y1),
  };
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  const rot = (((item.rot ?? 0) % 4) + 4) % 4;
  const dw = rot % 2 ? box.h : box.w;
  const dh = rot % 2 ? box.w : box.h;
  const inner = { x: cx - dw / 2, y: cy - dh / 2, w: dw, h: dh };
  const { l = 0, t = 0, r = 0, b = 0 } = item.crop ?? {};
  const cropped = l + t + r + b > 0;
  const fw = dw / Math.max(0.01, 1 - (l + r) / 100);
  const fh = dh / Math.max(0.01, 1 - (t + b) / 100);
  const full = {
    x: inner.x - (fw * l) / 100,
    y: inner.y - (fh * t) / 100,
    w: fw,
    h: fh,
  };
  return { box, cx, cy, rot, inner, full, cropped };
}

const TAU = Math.PI * 2;
const ring = (
  n: number,
  radius: (k: number) => number,
  start = -Math.PI / 2,
): Point[] =>
  Array.from({ length: n }, (_, k) => {
    const a = start + (k * TAU) / n;
    return [
      0.5 + radius(k) * Math.cos(a),
      0.5 + radius(k) * Math.sin(a),
    ] as const;
  });

export const UNIT_POLYGONS: Readonly<Record<string, readonly Point[]>> = {
  triangle: [
    [0.5, 0],
    [1, 1],
    [0, 1],
  ],
  diamond: [
    [0.5, 0],
    [1, 0.5],
    [0.5, 1],
    [0, 0.5],
  ],
  pentagon: ring(5, () => 0.5),
  hexagon: [
    [0.25, 0],
    [0.75, 0],
    [1, 0.5],
    [0.75, 1],
    [0.25, 1],
    [0, 0.5],
  ],
  star: ring(10, (k) => (k % 2 ? 0.2 : 0.5)),
  callout: [
    [0, 0],
    [1, 0],
    [1, 0.75],
    [0.5, 0.75],
    [0.25, 1],
    [0.3, 0.75],
    [0, 0.75],
  ],
};

export function rotateAbout(
  p: Point,
  cx: number,
  cy: number,
  angle: number,
): Point {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  const dx = p[0] - cx;
  const dy = p[1] - cy;
  return [cx + dx * c - dy * s, cy + dx * s + dy * c];
}

/** The item's outline as points; closed outlines repeat their first point. */
export function polyOf(item: InkItem): Point[] {
  const p = item.pts;
  if (!isSegment(item.kind) && !isClosed(item.kind) && item.kind !== "image") {
    const points: Point[] = [];
    for (let i = 0; i + 1 < p.length; i += 3) points.push([p[i]!, p[i + 1]!]);
    return points;
  }
  const [x1 = 0, y1 = 0, , x2 = 0, y2 = 0] = p;
  if (isSegment(item.kind))
    return [
      [x1, y1],
      [x2, y2],
    ];
  const x = Math.min(x1, x2);
  const y = Math.min(y1, y2);
  const w = Math.abs(x2 - x1);
  const h = Math.abs(y2 - y1);
  let points: Point[];
  const unit = UNIT_POLYGONS[item.kind];
  if (unit) {
    points = unit.map(([u, v]) => [x + u * w, y + v * h] as const);
    points.push(points[0]!);
  } else if (item.kind === "ellipse") {
    points = Array.from({ length: 33 }, (_, k) => {
      const a = ((k % 32) * TAU) / 32;
      return [
        x + w / 2 + (w / 2) * Math.cos(a),
        y + h / 2 + (h / 2) * Math.sin(a),
      ] as const;
    });
  } else {
    points = [
      [x, y],
      [x + w, y],
      [x + w, y + h],
      [x, y + h],
      [x, y],
    ];
  }
  const turn = item.turn ?? 0;
  if (turn && isClosed(item.kind)) {
    return points.map((pt) => rotateAbout(pt, x + w / 2, y + h / 2, turn));
  }
  return points;
}

export function bounds(
  lists: readonly (readonly Point[])[],
  pad = 0,
): Rect | null {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const list of lists)
    for (const [x, y] of list) {
      x0 = Math.min(x0, x);
      y0 = Math.min(y0, y);
      x1 = Math.max(x1, x);
      y1 = Math.max(y1, y);
    }
  if (x0 > x1) return null;
  return {
    x: x0 - pad,
    y: y0 - pad,
    w: x1 - x0 + 2 * pad,
    h: y1 - y0 + 2 * pad,
  };
}

export function shift(item: InkItem, dx: number, dy: number): InkItem {
  return {
    ...item,
    pts: item.pts.map((v, i) =>
      i % 3 === 0 ? v + dx : i % 3 === 1 ? v + dy : v,
    ),
  };
}

export function xformPt(t: Transform, x: number, y: number): Point {
  const sx = (x - t.ox) * t.s;
  const sy = (y - t.oy) * t.s;
  const c = Math.cos(t.rot);
  const s = Math.sin(t.rot);
  return [t.ox + sx * c - sy * s + t.dx, t.oy + sx * s + sy * c + t.dy];
}

export function xformItem(item: InkItem, t: Transform): InkItem {
  const p = item.pts;
  const image = item.kind === "image";
  if (image || isClosed(item.kind)) {
    const [x1 = 0, y1 = 0, p1 = 0.5, x2 = 0, y2 = 0, p2 = 0.5] = p;
    const [cx, cy] = xformPt(t, (x1 + x2) / 2, (y1 + y2) / 2);
    const hw = (Math.abs(x2 - x1) / 2) * t.s;
    const hh = (Math.abs(y2 - y1) / 2) * t.s;
    const moved: InkItem = {
      ...item,
      pts: [cx - hw, cy - hh, p1, cx + hw, cy + hh, p2],
    };
    if (image) return moved;
    return {
      ...moved,
      turn: (item.turn ?? 0) + t.rot,
      size: Math.max(0.5, item.size * t.s),
    };
  }
  const pts = [...p];
  for (let i = 0; i + 1 < pts.length; i += 3) {
    const [x, y] = xformPt(t, pts[i]!, pts[i + 1]!);
    pts[i] = x;
    pts[i + 1] = y;
  }
  return { ...item, pts, size: Math.max(0.5, item.size * t.s) };
}

export function segDist(x: number, y: number, a: Point, b: Point): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  const k =
    len2 === 0
      ? 0
      : Math.max(0, Math.min(1, ((x - a[0]) * dx + (y - a[1]) * dy) / len2));
  return Math.hypot(x - (a[0] + k * dx), y - (a[1] + k * dy));
}

/** Even-odd test. */
export function pointInPoly(
  x: number,
  y: number,
  poly: readonly Point[],
): boolean {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i]!;
    const [xj, yj] = poly[j]!;
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi)
      inside = !inside;
  }
  return inside;
}
