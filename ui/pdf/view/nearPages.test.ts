import { describe, expect, it } from "vitest";
import { pageSize } from "../../ink/geometry";
import { pagesNear, viewDistance, visiblePart } from "./nearPages";
import { sharpRatio } from "./pixelRatios";

// 100 letter pages: each 1056 tall with a 28 unit gap, so page i starts at 1084 i.
const geometry = pageSize({ bg: "letter", pages: 100, w: 816, h: 1056 });
const view = (y: number, h = 500) => ({ x: 0, y, w: 816, h });

describe("pages near the view", () => {
  it.each([
    // Page 1 is 584 units (1.2 views) below a 500-unit view at the top, page 2 3.3 views.
    ["within three views: the page in view and the next", view(0), 3, [0, 1]],
    ["within one view: only the page in view", view(0), 1, [0]],
    [
      "a view in a gap reaches the pages on both sides",
      view(1058, 20),
      1,
      [0, 1],
    ],
    ["the end of the stack", view(1084 * 99), 3, [97, 98, 99]],
    ["a view with no height sees nothing", view(0, 0), 3, []],
  ] as const)("%s", (_, visible, reach, expected) => {
    expect(
      pagesNear(geometry, 100, visible, reach).map((p) => p.index),
    ).toEqual(expected);
  });

  it("measures distance in view heights, 0 for any overlap", () => {
    const page = { x: 0, y: 1084, w: 816, h: 1056 };
    expect(viewDistance(page, view(1000))).toBe(0);
    expect(viewDistance(page, view(84))).toBe(1);
    expect(viewDistance(page, view(1084 + 1056 + 250))).toBe(0.5);
  });

  it("finds the visible part of a page in its own units", () => {
    expect(visiblePart({ x: 10, y: 100, w: 816, h: 1056 }, view(600))).toEqual({
      x: 0,
      y: 500,
      w: 806,
      h: 500,
    });
    expect(visiblePart({ x: 0, y: 2000, w: 816, h: 1056 }, view(0))).toBeNull();
  });
});

describe("sharp overlay ratio", () => {
  it.each([
    ["at 100 % the base is sharp enough", 1, 1, 816, 500, null],
    ["less than a tenth over the base ratio", 1.05, 1, 816, 500, null],
    ["zoomed in, the zoom times the device ratio", 3, 1, 272, 180, 3],
    [
      "a large region is held to 16 megapixels",
      10,
      2,
      816,
      1056,
      Math.sqrt(16e6 / (816 * 1056)),
    ],
    ["an empty region needs nothing", 3, 1, 0, 100, null],
  ] as const)("%s", (_, zoom, dpr, w, h, expected) => {
    const ratio = sharpRatio(zoom, dpr, w, h);
    if (expected === null) expect(ratio).toBeNull();
    else {
      expect(ratio).toBeCloseTo(expected, 6);
      expect(w * h * ratio! * ratio!).toBeLessThanOrEqual(16e6 + 1);
    }
  });
});
