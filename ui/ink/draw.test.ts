import { describe, expect, it } from "vitest";
import { chunkedStrokePath, newChunkCache } from "./chunks";
import { draw, pathCacheBytes, PATH_CACHE_BYTES } from "./draw";
import { segDist } from "./geometry";
import { parseInk } from "./parse";
import {
  proRadii,
  resampleStep,
  SAMPLE_BUDGET,
  strokePath,
  type StrokeStyle,
} from "./penStyles";
import { resample } from "./resample";
import { newStabilizer, stabilize } from "./stabilize";
import { picture, shape, stroke } from "./testItems";
import { CLOSED_KINDS, COORD_LIMIT, SEGMENT_KINDS, type Point } from "./types";

const STYLES: readonly StrokeStyle[] = [
  "basic",
  "pro",
  "calligraphy",
  "highlighter",
];

/** A wavy stroke with varying pressure and time stamps. */
function wave(n: number, x0 = 20, y0 = 40): { pts: number[]; ts: number[] } {
  const pts: number[] = [];
  const ts: number[] = [];
  for (let i = 0; i < n; i++) {
    pts.push(
      x0 + i * 1.5,
      y0 + 12 * Math.sin(i / 9),
      0.3 + 0.5 * Math.abs(Math.sin(i / 13)),
    );
    ts.push(i * 4);
  }
  return { pts, ts };
}

/** The end and control points of a path text (absolute M, L, Q, A; relative a and h). */
function pathPoints(d: string): {
  points: Point[];
  subpaths: number;
  closes: number;
  numbers: number[];
} {
  const tokens = d.match(/[A-Za-z]|-?\d*\.?\d+(?:e[-+]?\d+)?/g) ?? [];
  const numbers = tokens.filter((t) => !/[A-Za-z]/.test(t)).map(Number);
  const points: Point[] = [];
  let subpaths = 0;
  let closes = 0;
  let cur: Point = [0, 0];
  let i = 0;
  const num = () => Number(tokens[i++]);
  while (i < tokens.length) {
    const cmd = tokens[i++]!;
    const take = (count: number) => Array.from({ length: count }, num);
    switch (cmd) {
      case "M":
        subpaths++;
        cur = take(2) as unknown as Point;
        break;
      case "L":
        cur = take(2) as unknown as Point;
        break;
      case "Q": {
        const [cx, cy, x, y] = take(4);
        points.push([cx!, cy!]);
        cur = [x!, y!];
        break;
      }
      case "A":
        cur = take(7).slice(5) as unknown as Point;
        break;
      case "a": {
        const v = take(7);
        cur = [cur[0] + v[5]!, cur[1] + v[6]!];
        break;
      }
      case "h":
        cur = [cur[0] + num(), cur[1]];
        break;
      case "H":
        cur = [num(), cur[1]];
        break;
      case "V":
        cur = [cur[0], num()];
        break;
      case "Z":
        closes++;
        continue;
    }
    points.push(cur);
  }
  return { points, subpaths, closes, numbers };
}

function distToPolyline(p: Point, pts: readonly number[]): number {
  let best = Infinity;
  for (let i = 0; i + 5 < pts.length; i += 3)
    best = Math.min(
      best,
      segDist(p[0], p[1], [pts[i]!, pts[i + 1]!], [pts[i + 3]!, pts[i + 4]!]),
    );
  return pts.length === 3 ? Math.hypot(p[0] - pts[0]!, p[1] - pts[1]!) : best;
}

describe("stroke outlines", () => {
  const { pts, ts } = wave(120);

  it.each(
    STYLES.flatMap((style) => [
      { style, timed: false },
      { style, timed: true },
    ]),
  )(
    "$style (timed: $timed) is finite, closed when filled, and hugs its samples",
    ({ style, timed }) => {
      const size = 4;
      const { d, stroked } = strokePath(
        pts,
        size,
        style,
        timed ? ts : undefined,
      );
      const { points, subpaths, closes, numbers } = pathPoints(d);
      expect(numbers.every(Number.isFinite)).toBe(true);
      expect(stroked).toBe(style === "basic" || style === "highlighter");
      if (!stroked) expect(closes).toBe(subpaths);
      const reach = stroked ? 1.5 : size / 2 + 1.5;
      expect(
        Math.max(...points.map((p) => distToPolyline(p, pts))),
      ).toBeLessThan(reach);
    },
  );

  it.each([
    { style: "basic" as const, d: "M5 6h0.01", stroked: true },
    { style: "highlighter" as const, d: "M5 6h0.01", stroked: true },
    { style: "pro" as const, d: null, stroked: false },
    { style: "calligraphy" as const, d: null, stroked: false },
  ])("a single point of $style is a dot", ({ style, d, stroked }) => {
    const path = strokePath([5, 6, 0.5], 4, style);
    expect(path.stroked).toBe(stroked);
    if (d) expect(path.d).toBe(d);
    else expect(path.d).toMatch(/^M.*Z$/);
  });

  it("keeps the tip of a sharp V", () => {
    const v: number[] = [];
    for (let i = 0; i <= 40; i++) v.push(i * 0.3, i, 0.5);
    for (let i = 39; i >= 0; i--) v.push(24 - i * 0.3, i, 0.5);
    const out = stabilize(v, 0.5);
    const tip = Math.min(
      ...Array.from({ length: out.length / 3 }, (_, i) =>
        Math.hypot(out[i * 3]! - 12, out[i * 3 + 1]! - 40),
      ),
    );
    expect(tip).toBeLessThan(0.01);
  });

  it("leaves a straight basic stroke straight, from its first to its last sample", () => {
    const line: number[] = [];
    for (let i = 0; i < 100; i++) line.push(10 + i * 2, 50 + i, 0.5);
    const { d } = strokePath(line, 3, "basic");
    const { points } = pathPoints(d);
    expect(points[0]).toEqual([10, 50]);
    expect(points[points.length - 1]).toEqual([208, 149]);
    for (const [x, y] of points)
      expect(Math.abs(y - (50 + (x - 10) / 2))).toBeLessThan(0.02);
  });

  it("tapers a full-pressure pro stroke to 40 % at the start and 50 % at the end", () => {
    const line: number[] = [];
    for (let i = 0; i < 60; i++) line.push(i, 0, 1);
    const radii = proRadii(resample(line, resampleStep("pro", 8)), 8);
    expect(radii[0]).toBeCloseTo(1.6);
    expect(radii[radii.length - 1]).toBeCloseTo(2);
    expect(radii[Math.floor(radii.length / 2)]).toBeCloseTo(4);
  });

  it.each([STYLES.map((s) => ({ style: s }))].flat())(
    "stabilising $style samples one by one gives what one pass gives",
    ({ style }) => {
      const { pts: w, ts: t } = wave(200);
      const sl = style === "pro" ? 0.45 : 0.5;
      for (const times of [undefined, t]) {
        const state = newStabilizer();
        let out: number[] = [];
        for (let n = 1; n <= 200; n++)
          out = [
            ...stabilize(w.slice(0, n * 3), sl, state, times?.slice(0, n)),
          ];
        expect(out).toEqual(stabilize(w, sl, newStabilizer(), times));
      }
    },
  );
});

describe("shapes", () => {
  it.each([
    { size: 1, head: 10 },
    { size: 5, head: 20 },
  ])("an arrow of size $size has heads of length $head", ({ size, head }) => {
    const { d } = draw(shape("a", "arrow", 0, 0, 100, 0, { size }));
    const heads = [...d.matchAll(/M100 0L(-?[\d.]+) (-?[\d.]+)/g)];
    expect(heads).toHaveLength(2);
    for (const m of heads)
      expect(Math.hypot(Number(m[1]) - 100, Number(m[2]))).toBeCloseTo(head, 0);
    expect([
      ...draw(shape("b", "dblarrow", 0, 0, 100, 0, { size })).d.matchAll(/M/g),
    ]).toHaveLength(5);
  });

  it.each([
    { turn: undefined, d: /^M0 0H100V50H0Z$/ },
    { turn: 0.4, d: /^M[^HV]*L[^HV]*L[^HV]*L[^HV]*Z$/ },
  ])("a rectangle with turn $turn", ({ turn, d }) => {
    expect(draw(shape("r", "rect", 0, 0, 100, 50, { turn })).d).toMatch(d);
  });

  it.each([...SEGMENT_KINDS, ...CLOSED_KINDS].map((kind) => ({ kind })))(
    "$kind draws a finite outline in its box",
    ({ kind }) => {
      const item = shape(kind, kind, 10, 10, 110, 60, {
        fill: "#E5252A",
        fillOpacity: 0.3,
      });
      const record = draw(item);
      const { points, numbers } = pathPoints(record.d);
      expect(numbers.every(Number.isFinite)).toBe(true);
      for (const [x, y] of points) {
        expect(x).toBeGreaterThanOrEqual(kind.includes("arrow") ? -10 : 9.9);
        expect(y).toBeLessThanOrEqual(kind.includes("arrow") ? 80 : 60.1);
      }
      expect(record).toMatchObject({
        fill: "#E5252A",
        fillOpacity: 0.3,
        stroke: "#0067C0",
        strokeOpacity: 1,
        opacity: 1,
        cap: "round",
      });
    },
  );
});

describe("draw", () => {
  it("caches per item object and recomputes when a growing stroke gains a point", () => {
    const { pts } = wave(30);
    const item = stroke("s", pts);
    const first = draw(item);
    expect(draw(item)).toBe(first);
    expect(draw({ ...item })).not.toBe(first);
    expect(draw({ ...item }).d).toBe(first.d);
    (item.pts as number[]).push(80, 80, 0.5);
    expect(draw(item).d).not.toBe(first.d);
  });

  it("draws nothing for a picture and never throws on repaired hostile items", () => {
    expect(draw(picture("i")).d).toBe("");
    const hostile = parseInk({
      actions: [
        {
          id: "a",
          add: [
            {
              id: "1",
              kind: "pen",
              style: "pro",
              pts: [1e300, 1e300, 0.5, -1e300, 5, 2, 3, 3, 3],
              size: 1e9,
            },
            {
              id: "2",
              kind: "star",
              pts: [0, 0, 0, 0, 0, 0],
              turn: 1e308,
              size: -4,
            },
            { id: "3", kind: "calligraphy", pts: [0, 0, 0] },
            {
              id: "4",
              kind: "highlighter",
              pts: [5, 5, 0.5, 5, 5, 0.5, 5, 5, 0.5],
              ts: [0, 0, 0],
            },
          ],
          del: [],
        },
      ],
    });
    for (const item of hostile.actions[0]!.add)
      expect(pathPoints(draw(item).d).numbers.every(Number.isFinite)).toBe(
        true,
      );
  });
});

describe("drawing cost", () => {
  /** Points an outline was built from: one subpath each for filled styles, one curve each for stroked ones. */
  const samples = (d: string, style: StrokeStyle) =>
    style === "pro" || style === "calligraphy"
      ? (d.match(/M/g) ?? []).length + 1
      : (d.match(/Q/g) ?? []).length + 2;

  const huge = (s: number) => [0, 0, 0.5, s, 0, 0.5, 0, s, 0.5];
  const long = Array.from({ length: 100_000 }, (_, i) => [
    i * 0.7,
    40 * Math.sin(i / 50),
    0.5,
  ]).flat();
  const cases = STYLES.flatMap((style) =>
    [
      { input: "corners 1e5 apart", pts: huge(1e5) },
      { input: "corners at the coordinate limit", pts: huge(1e300) },
      { input: "100,000 samples", pts: long },
    ].map((c) => ({ ...c, style })),
  );

  it.each(cases)(
    "a $style stroke with $input is drawn from at most its budget of points",
    ({ style, pts }) => {
      const item = parseInk({
        actions: [
          {
            id: "a",
            add: [
              {
                id: "s",
                kind: style === "highlighter" ? "highlighter" : "pen",
                style,
                pts,
                size: 3,
              },
            ],
          },
        ],
      }).actions[0]!.add[0]!;
      const d = draw(item).d;
      expect(samples(d, style)).toBeLessThanOrEqual(SAMPLE_BUDGET[style]);
      expect(samples(d, style)).toBeGreaterThan(SAMPLE_BUDGET[style] / 4);
      const { numbers } = pathPoints(d);
      expect(
        numbers.every(
          (v) => Number.isFinite(v) && Math.abs(v) <= 2 * COORD_LIMIT,
        ),
      ).toBe(true);
    },
  );

  it("keeps path records within their memory budget, letting the least recently drawn go", () => {
    // Each holds a million samples, over a third of the budget at 8 bytes a number.
    const million = Array.from({ length: 3_000_000 }, (_, i) =>
      i % 3 === 2 ? 0.5 : (i % 3) * 40 + i * 1e-3,
    );
    const heavy = (id: string) => stroke(id, million);
    const first = heavy("first");
    const firstRecord = draw(first);
    const items = Array.from({ length: 4 }, (_, i) => heavy(`s${i}`));
    for (const item of items) draw(item);
    expect(pathCacheBytes()).toBeLessThanOrEqual(PATH_CACHE_BYTES);
    const newest = items[items.length - 1]!;
    expect(draw(newest)).toBe(draw(newest));
    const again = draw(first);
    expect(again).not.toBe(firstRecord);
    expect(again.d).toBe(firstRecord.d);
  });
});

describe("chunked stroke paths", () => {
  it.each(["basic", "pro"] as const)(
    "a long %s stroke keeps its finished chunks while it grows",
    (style) => {
      const { pts } = wave(700);
      const cache = newChunkCache();
      const short = chunkedStrokePath(pts.slice(0, 200 * 3), 3, style, cache);
      expect(short.frozen).toHaveLength(0);
      const mid = chunkedStrokePath(pts.slice(0, 500 * 3), 3, style, cache);
      const later = chunkedStrokePath(pts, 3, style, cache);
      expect(mid.frozen.length).toBeGreaterThan(0);
      expect(later.frozen.length).toBeGreaterThan(mid.frozen.length);
      expect(later.frozen.slice(0, mid.frozen.length - 1)).toEqual(
        mid.frozen.slice(0, -1),
      );
      expect(chunkedStrokePath(pts, 5, style, cache).frozen[0]).not.toBe(
        later.frozen[0],
      );
    },
  );
});
