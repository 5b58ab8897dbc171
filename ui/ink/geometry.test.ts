import { describe, expect, it } from "vitest";
import {
  bounds,
  clampToPage,
  imageBox,
  pageAt,
  pageIndexAt,
  pageRect,
  pageSize,
  pdfSlot,
  pointInPoly,
  polyOf,
  segDist,
  shift,
  stackHeight,
  strokePage,
  xformItem,
} from "./geometry";
import { picture, shape, stroke } from "./testItems";
import { LETTER, type CanvasSpec } from "./types";

const pdfSpec: CanvasSpec = {
  bg: "pdf",
  pages: 3,
  pdf: {
    id: "k",
    pages: 2,
    sizes: [
      { w: 816, h: 1000 },
      { w: 600, h: 400 },
    ],
    locked: false,
    layout: [{ s: 1, r: 1 }, { s: 0 }, { s: null }],
  },
};

describe("page geometry", () => {
  it.each([
    {
      name: "a point 14 below page 0 (middle of the gap)",
      y: 1056 + 14,
      page: 1,
    },
    {
      name: "a point just above the middle of the gap",
      y: 1056 + 13.9,
      page: 0,
    },
    { name: "far above", y: -500, page: 0 },
    { name: "far below", y: 1e6, page: 2 },
  ])("letter pages: $name", ({ y, page }) => {
    expect(pageIndexAt(y, 3)).toBe(page);
  });

  it("lays out PDF pages by slot, turned pages swapped, centred on the widest", () => {
    const g = pageSize(pdfSpec);
    expect(g.sizes).toEqual([
      { w: 400, h: 600 },
      { w: 816, h: 1000 },
      { w: 816, h: 1056 },
    ]);
    expect(g.tops).toEqual([0, 628, 1656]);
    expect(g.w).toBe(816);
    expect(pageRect(g, 0)).toEqual({ x: 208, y: 0, w: 400, h: 600 });
    expect(stackHeight(g, 3)).toBe(1656 + 1056);
    expect(stackHeight(g, 0)).toBe(0);
    expect(pageSize(pdfSpec)).toBe(g);
  });

  it.each([
    { x: 300, y: 300, page: 0 },
    { x: 100, y: 300, page: -1 },
    { x: 300, y: 610, page: -1 },
    { x: 10, y: 700, page: 1 },
    { x: 10, y: 628 - 14, page: -1 },
  ])("pageAt($x, $y) on a PDF canvas", ({ x, y, page }) => {
    expect(pageAt(x, y, 3, pageSize(pdfSpec))).toBe(page);
  });

  it.each([
    { name: "layout entry", pdf: pdfSpec.pdf!, i: 0, slot: { s: 1, r: 1 } },
    { name: "beyond the layout", pdf: pdfSpec.pdf!, i: 9, slot: { s: null } },
    {
      name: "no layout, a source page",
      pdf: { ...pdfSpec.pdf!, layout: undefined },
      i: 1,
      slot: { s: 1 },
    },
    {
      name: "no layout, past the source",
      pdf: { ...pdfSpec.pdf!, layout: undefined },
      i: 2,
      slot: { s: null },
    },
  ])("pdfSlot: $name", ({ pdf, i, slot }) => {
    expect(pdfSlot(pdf, i)).toEqual(slot);
  });

  it.each([
    {
      name: "fits and moves inside",
      box: { x: -50, y: 1000, w: 100, h: 100 },
      fit: true,
      out: { x: 0, y: 956, w: 100, h: 100, top: 0 },
    },
    {
      name: "shrinks a box larger than the page",
      box: { x: 0, y: 0, w: 1632, h: 100 },
      fit: true,
      out: { x: 0, y: 25, w: 816, h: 50, top: 0 },
    },
    {
      name: "keeps the size without fit",
      box: { x: 0, y: 1084, w: 1632, h: 100 },
      fit: false,
      out: { x: 0, y: 1084, w: 1632, h: 100, top: 1084 },
    },
  ])("clampToPage: $name", ({ box, fit, out }) => {
    expect(clampToPage(box, 2, fit, LETTER)).toEqual(out);
  });

  it.each([
    { y: 628 - 14, page: 1 },
    { y: 628 - 14.1, page: 0 },
  ])("PDF pages split the gap in the middle: y $y", ({ y, page }) => {
    expect(pageIndexAt(y, 3, pageSize(pdfSpec))).toBe(page);
  });

  it.each([
    { y: 628 - 14, page: 1 },
    { y: 628 - 14.1, page: 0 },
  ])("PDF pages split the gap in the middle: y $y", ({ y, page }) => {
    expect(pageIndexAt(y, 3, pageSize(pdfSpec))).toBe(page);
  });

  it("owns a stroke by its first point", () => {
    expect(strokePage(stroke("s", [0, 1100, 0.5, 0, 10, 0.5]), 2, LETTER)).toBe(
      1,
    );
  });
});

describe("item geometry", () => {
  it.each([
    { kind: "rect" as const, n: 5 },
    { kind: "ellipse" as const, n: 33 },
    { kind: "triangle" as const, n: 4 },
    { kind: "star" as const, n: 11 },
    { kind: "callout" as const, n: 8 },
    { kind: "arrow" as const, n: 2 },
  ])("outline of $kind is closed where it should be", ({ kind, n }) => {
    const poly = polyOf(shape("s", kind, 0, 0, 100, 50));
    expect(poly).toHaveLength(n);
    if (n > 2) expect(poly[n - 1]).toEqual(poly[0]);
    const box = bounds([poly])!;
    expect(box.x).toBeGreaterThanOrEqual(-1e-9);
    expect(box.x + box.w).toBeLessThanOrEqual(100 + 1e-9);
  });

  it("turns closed outlines about their centre", () => {
    const poly = polyOf(
      shape("s", "rect", 0, 0, 100, 50, { turn: Math.PI / 2 }),
    );
    expect(poly[0]![0]).toBeCloseTo(75);
    expect(poly[0]![1]).toBeCloseTo(-25);
  });

  it.each([
    {
      name: "uncropped",
      extra: {},
      full: { x: 0, y: 0, w: 40, h: 20 },
      cropped: false,
    },
    {
      name: "cropped left half",
      extra: { crop: { l: 50, t: 0, r: 0, b: 0 } },
      full: { x: -40, y: 0, w: 80, h: 20 },
      cropped: true,
    },
    {
      name: "a quarter turn",
      extra: { rot: 1 },
      full: { x: 10, y: -10, w: 20, h: 40 },
      cropped: false,
    },
  ])("imageBox $name", ({ extra, full, cropped }) => {
    const box = imageBox({ ...picture("i"), ...extra });
    expect(box.full).toEqual(full);
    expect(box.cropped).toBe(cropped);
  });

  it("transforms strokes point by point and closed shapes by their box", () => {
    const t = { ox: 0, oy: 0, s: 2, rot: Math.PI / 2, dx: 1, dy: 0 };
    const s = xformItem(stroke("s", [1, 0, 0.5]), t);
    expect(s.pts[0]).toBeCloseTo(1);
    expect(s.pts[1]).toBeCloseTo(2);
    expect(s.size).toBe(6);
    const r = xformItem(shape("r", "rect", 0, 0, 10, 4), t);
    expect(r.turn).toBeCloseTo(Math.PI / 2);
    expect(r.pts.map((v) => +v.toFixed(6))).toEqual([-13, 6, 0.5, 7, 14, 0.5]);
    const img = xformItem(picture("i"), t);
    expect(img.turn).toBeUndefined();
    expect(img.size).toBe(0);
    expect(shift(stroke("s", [1, 2, 0.3]), 5, 6).pts).toEqual([6, 8, 0.3]);
  });

  it.each([
    { p: [5, 5], d: 5 },
    { p: [-3, 4], d: 5 },
    { p: [13, 4], d: 5 },
  ])("segDist of $p", ({ p, d }) => {
    expect(segDist(p[0]!, p[1]!, [0, 0], [10, 0])).toBeCloseTo(d);
  });

  it.each([
    { p: [5, 5], inside: true },
    { p: [15, 5], inside: false },
    { p: [5, 1.5], inside: false },
  ])("pointInPoly even-odd at $p", ({ p, inside }) => {
    const ring = [
      [0, 0],
      [10, 0],
      [10, 10],
      [0, 10],
      [0, 0],
      [2, 1],
      [8, 1],
      [8, 2],
      [2, 2],
      [2, 1],
    ] as const;
    expect(pointInPoly(p[0]!, p[1]!, ring)).toBe(inside);
  });

  it("bounds are null for nothing and padded otherwise", () => {
    expect(bounds([])).toBeNull();
    expect(
      bounds(
        [
          [
            [1, 2],
            [3, 5],
          ],
        ],
        1,
      ),
    ).toEqual({ x: 0, y: 1, w: 4, h: 5 });
  });
});
