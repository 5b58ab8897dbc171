import { regionsMeeting } from "./regions";
import { describe, expect, it } from "vitest";
import {
  clampView,
  gridCell,
  initialView,
  wheelPan,
  wheelZoomTarget,
  zoomAbout,
} from "./canvasView";
import { canvasSpecFor, readNewCanvasChoices } from "./newCanvas";
import { stroke } from "./testItems";
import {
  ItemIndex,
  drawLevel,
  itemBox,
  rangeCount,
  tilesAllowed,
  tilesCovering,
  visibleRect,
  zoomLevel,
} from "./tiles";

describe("new-canvas choices", () => {
  it.each([
    ["nothing stored", null, {}],
    ["unreadable JSON", "{", {}],
    ["too many pages", '{"pages":500}', { pages: 100 }],
    ["pages as text", '{"pages":"3"}', { pages: 1 }],
    [
      "fractional pages",
      '{"pages":2.6,"orientation":"sideways"}',
      { pages: 3 },
    ],
    ["a PDF paper", '{"bg":"pdf","size":"a9"}', {}],
    [
      "app-following dark paper",
      '{"bg":"ruled","dark":"app","size":"a4"}',
      { bg: "ruled", dark: "app", size: "a4" },
    ],
    [
      "dark as text",
      '{"dark":"yes","orientation":"landscape"}',
      { orientation: "landscape" },
    ],
  ])("%s", (_, text, changed) => {
    expect(readNewCanvasChoices(text)).toEqual({
      bg: "infinite",
      size: "letter",
      pages: 1,
      orientation: "portrait",
      dark: false,
      ...changed,
    });
  });

  it.each([
    [
      {
        bg: "letter",
        size: "letter",
        pages: 3,
        orientation: "landscape",
        dark: false,
      },
      { bg: "letter", pages: 3, w: 1056, h: 816 },
    ],
    [
      {
        bg: "ruled",
        size: "a4",
        pages: 1,
        orientation: "portrait",
        dark: "app",
      },
      { bg: "ruled", pages: 1, w: 794, h: 1123, dark: "app" },
    ],
    [
      {
        bg: "rough",
        size: "a5",
        pages: 2,
        orientation: "portrait",
        dark: true,
      },
      { bg: "rough", pages: 2, w: 559, h: 794 },
    ],
    [
      {
        bg: "infinite",
        size: "a3",
        pages: 9,
        orientation: "landscape",
        dark: true,
      },
      { bg: "infinite", pages: 1 },
    ],
  ] as const)("makes the canvas of %j", (choices, spec) => {
    expect(canvasSpecFor(choices)).toEqual(spec);
  });
});

describe("the canvas view", () => {
  const letter = { g: { w: 816, h: 1056 }, n: 1 };
  const area = { w: 1000, h: 700 };

  it("keeps the point under the anchor when zooming, within 25..1000 %", () => {
    const view = { x: 100, y: 50, s: 1 };
    for (const target of [2, 0.1, 40]) {
      const next = zoomAbout(view, target, 300, 200);
      expect(next.s).toBe(Math.min(10, Math.max(0.25, target)));
      // The canvas point under (300, 200) before and after.
      expect((300 - next.x) / next.s).toBeCloseTo(200, 9);
      expect((200 - next.y) / next.s).toBeCloseTo(150, 9);
    }
  });

  it("fits a paged canvas in width and centres it", () => {
    expect(initialView(area, letter)).toEqual({
      x: (1000 - 816 * (936 / 816)) / 2,
      y: 24,
      s: 936 / 816,
    });
    expect(initialView(area, null)).toEqual({ x: 500, y: 350, s: 1 });
  });

  it.each([
    [
      "content larger than the area stays within its margins",
      { x: 500, y: 300, s: 1.5 },
      true,
      { x: 32, y: 24 },
    ],
    [
      "and cannot leave past the far edge",
      { x: -9000, y: -9000, s: 1.5 },
      true,
      { x: 1000 - 1224 - 32, y: 700 - 1584 - 24 },
    ],
    [
      "smaller content stays inside the margins on a user's pan",
      { x: 900, y: 600, s: 0.3 },
      true,
      { x: 1000 - 816 * 0.3 - 32, y: 700 - 1056 * 0.3 - 24 },
    ],
    [
      "and is centred on a resize",
      { x: 900, y: 600, s: 0.3 },
      false,
      { x: (1000 - 816 * 0.3) / 2, y: (700 - 1056 * 0.3) / 2 },
    ],
  ])("%s", (_, view, user, want) => {
    const next = clampView(view, area, letter, user);
    expect(next.x).toBeCloseTo(want.x, 9);
    expect(next.y).toBeCloseTo(want.y, 9);
  });

  it("leaves an infinite canvas where it is", () => {
    const view = { x: -5000, y: 9000, s: 3 };
    expect(clampView(view, area, null, true)).toBe(view);
  });

  it.each([
    [100, false, false, 1 / 1.1],
    [-3, true, false, 1.1],
    [-1000, false, true, 1.025],
    [5, false, false, Math.exp(-0.05)],
  ])(
    "a wheel delta of %s (lines %s, Shift %s) zooms by %f",
    (delta, lines, shift, factor) => {
      expect(wheelZoomTarget(1, delta, lines, shift)).toBeCloseTo(factor, 9);
    },
  );

  it("pans by wheel, Shift turning a horizontal delta into a slow vertical pan", () => {
    expect(wheelPan(10, 20, false, false)).toEqual([-10, -20]);
    expect(wheelPan(0, 2, true, false)).toEqual([-0, -32]);
    expect(wheelPan(40, 0, false, true)).toEqual([-0, -10]);
  });

  it.each([
    [1, 32],
    [0.25, 32],
    [0.5, 32],
    [3, 24],
    [0.1, 25.6],
    [10, 40],
  ])("draws the grid at zoom %s with %s pixel cells", (s, cell) =>
    expect(gridCell(s)).toBeCloseTo(cell, 9),
  );
});

describe("tiles", () => {
  it.each([
    [1, 1],
    [1.1, 2 ** 0.25],
    [2 ** 0.25, 2 ** 0.25],
    [0.25, 0.25],
    [0.3, 2 ** -1.5],
    [10, 2 ** 3.5],
  ])("zoom %s draws at level %f", (s, z) => {
    expect(zoomLevel(s)).toBeCloseTo(z, 12);
  });

  it.each([
    [
      "an area at the origin",
      { x: 0, y: 0, s: 1 },
      1,
      { c0: 0, r0: 0, c1: 1, r1: 1 },
    ],
    [
      "an area one unit past a tile edge",
      { x: 1, y: 0, s: 1 },
      1,
      { c0: -1, r0: 0, c1: 1, r1: 1 },
    ],
    [
      "a doubled pixel ratio",
      { x: 0, y: 0, s: 1 },
      2,
      { c0: 0, r0: 0, c1: 1, r1: 1 },
    ],
    ["a zoom of 2", { x: -300, y: 0, s: 2 }, 1, { c0: 0, r0: 0, c1: 2, r1: 1 }],
  ])("%s is covered by the right tiles", (_, view, d, range) => {
    const area = { w: 1000, h: 700 };
    expect(
      tilesCovering(visibleRect(view, area), zoomLevel(view.s), d),
    ).toEqual(range);
  });

  it("shares the budget between renderers, at most 1024 tiles each", () => {
    expect(tilesAllowed(1, 1)).toBe(128);
    expect(tilesAllowed(2, 1)).toBe(64);
    expect(tilesAllowed(1, 0.25)).toBe(1024);
  });

  it("draws a coarser level instead of looping when the share cannot hold the view", () => {
    const area = { w: 4000, h: 3000 };
    const view = { x: 0, y: 0, s: 1 };
    expect(drawLevel(view, area, 1, 128)).toBe(1);
    const z = drawLevel(view, area, 1, 6);
    expect(z).toBeLessThan(1);
    expect(
      rangeCount(tilesCovering(visibleRect(view, area), z, 1)),
    ).toBeLessThanOrEqual(6);
    expect(drawLevel(view, area, 1, 1)).toBeGreaterThan(0);
  });

  it("keeps an item far larger than a cell in the oversize list and still finds it", () => {
    const index = new ItemIndex(null);
    const huge = stroke("huge", [0, 0, 0.5, 50_000, 50_000, 0.5]);
    const small = stroke("small", [10, 10, 0.5, 20, 20, 0.5]);
    const far = stroke("far", [3000, 3000, 0.5, 3010, 3010, 0.5]);
    index.append([huge, small, far]);
    expect(index.stats()).toEqual({ buckets: 2, oversize: 1 });
    expect(index.query({ x: 0, y: 0, w: 100, h: 100 })).toEqual([huge, small]);
    expect(index.query({ x: 2990, y: 2990, w: 30, h: 30 })).toEqual([
      huge,
      far,
    ]);
    expect(index.query({ x: -500, y: 0, w: 100, h: 100 })).toEqual([]);
  });

  it.each<[string, Parameters<typeof regionsMeeting>, string[]]>([
    [
      "the pages a view meets, gaps and all",
      [
        { x: 0, y: 1000, w: 800, h: 200 },
        { w: 816, h: 1056, n: 3 },
      ],
      ["p0", "p1"],
    ],
    [
      "no page past the last one",
      [
        { x: 0, y: 5000, w: 800, h: 200 },
        { w: 816, h: 1056, n: 3 },
      ],
      [],
    ],
    [
      "the cells a view meets on an infinite canvas, left of the origin too",
      [{ x: -10, y: 1010, w: 1100, h: 20 }, null],
      ["-1,0", "-1,1", "0,0", "0,1", "1,0", "1,1"],
    ],
  ])("region bitmaps: %s", (_name, [rect, pages], keys) => {
    expect(regionsMeeting(rect, pages).map((r) => r.key)).toEqual(keys);
  });

  it("updates in place: cut pieces take the stroke's stacking place, removed items are gone", () => {
    const index = new ItemIndex(null);
    const below = stroke("below", [0, 0, 0.5, 100, 0, 0.5]);
    const cut = stroke("cut", [0, 5, 0.5, 100, 5, 0.5]);
    const above = stroke("above", [0, 10, 0.5, 100, 10, 0.5]);
    const huge = stroke("huge", [0, 0, 0.5, 50_000, 50_000, 0.5]);
    index.append([below, cut, above, huge]);
    const left = stroke("left", [0, 5, 0.5, 40, 5, 0.5]);
    const right = stroke("right", [60, 5, 0.5, 100, 5, 0.5]);
    index.update([cut, huge], [left, right], [below, left, right, above]);
    expect(index.query({ x: -10, y: -10, w: 200, h: 40 })).toEqual([
      below,
      left,
      right,
      above,
    ]);
    expect(index.stats().oversize).toBe(0);
    expect(index.query({ x: 2990, y: 2990, w: 30, h: 30 })).toEqual([]);
  });

  it("keeps stacking order through many cuts in one place and items appended after them", () => {
    const index = new ItemIndex(null);
    const line = (id: string, y: number) =>
      stroke(id, [0, y, 0.5, 100, y, 0.5]);
    let items = [line("a", 0), line("b", 1), line("c", 2)];
    index.append(items);
    // Each round cuts the middle stroke in two: the stretch between its
    // neighbours grows finer until the whole list has to be renumbered.
    for (let round = 0; round < 60; round++) {
      const at = Math.floor(items.length / 2);
      const cut = items[at]!;
      const pieces = [line(`${cut.id}L`, 1), line(`${cut.id}R`, 1)];
      const next = [...items.slice(0, at), ...pieces, ...items.slice(at + 1)];
      index.update([cut], pieces, next, at, at + 2);
      items = next;
      expect(index.query({ x: -10, y: -10, w: 200, h: 40 })).toEqual(items);
    }
    const top = line("top", 1);
    index.append([top]);
    expect(index.query({ x: -10, y: -10, w: 200, h: 40 }).at(-1)).toBe(top);
  });

  it("finds the items of a page in stacking order, arrows padded for their heads", () => {
    const index = new ItemIndex({ w: 816, h: 1056, n: 3 });
    const onSecond = stroke("b", [100, 1200, 0.5, 120, 1210, 0.5]);
    const arrow = {
      ...stroke("a", [10, 1100, 0.5, 30, 1100, 0.5]),
      kind: "arrow" as const,
    };
    index.append([onSecond, arrow]);
    expect(itemBox(arrow).x).toBeLessThanOrEqual(10 - 1.5 - 2 - 12);
    expect(index.query({ x: 0, y: 1090, w: 200, h: 200 })).toEqual([
      onSecond,
      arrow,
    ]);
    expect(index.query({ x: 0, y: 0, w: 200, h: 200 })).toEqual([]);
  });
});
