import { describe, expect, it } from "vitest";
import {
  readImageTitle,
  writeImageTitle,
  DEFAULT_ATTRIBUTES,
} from "../imageTitle";
import { cropRule, resizeRule, settledCrop, unrotated } from "./dragRules";
import type { Corner } from "./imageDom";

describe("corner resize", () => {
  it.each<
    [
      Corner,
      number,
      number,
      number,
      { width: number; shiftX: number; shiftY: number },
    ]
  >([
    ["se", 50, 0, 4096, { width: 250, shiftX: 0, shiftY: 0 }],
    ["se", 0, 50, 4096, { width: 300, shiftX: 0, shiftY: 0 }],
    ["nw", 50, 10, 4096, { width: 150, shiftX: 50, shiftY: 25 }],
    ["ne", 10, -40, 4096, { width: 280, shiftX: 0, shiftY: -40 }],
    ["sw", 500, 0, 4096, { width: 32, shiftX: 168, shiftY: 0 }],
    ["se", 900, 0, 600, { width: 600, shiftX: 0, shiftY: 0 }],
  ])("%s by %d,%d", (corner, dx, dy, max, expected) => {
    expect(resizeRule(corner, 200, 100, dx, dy, max)).toEqual(expected);
  });

  it("follows the image's own axes when it is turned", () => {
    const { dx, dy } = unrotated(0, 30, 90);
    expect(dx).toBeCloseTo(30);
    expect(dy).toBeCloseTo(0);
  });
});

const picture = { width: 1000, height: 500 };

describe("edge crop", () => {
  it("crops by the dragged distance in the picture's pixels", () => {
    // The frame shows the whole picture at half size: 1 frame px = 2 px.
    const result = cropRule("w", 500, 250, picture, undefined, 50, 0);
    expect(result.crop).toEqual({ l: 10, t: 0, r: 0, b: 0 });
    expect(result.width).toBe(450);
    expect(result.shiftX).toBe(50);
    expect(result.snapped).toBe(false);
  });

  it("snaps to the picture's edge within 8 px, removing that side's crop", () => {
    const start = { l: 0, t: 0, r: 20, b: 0 };
    // The frame shows 800 × 500 natural px at 400 × 250: the hidden 200 px are 100 frame px.
    const near = cropRule("e", 400, 250, picture, start, 94, 0, {
      bleed: true,
    });
    expect(near.snapped).toBe(true);
    expect(near.crop.r).toBe(0);
    const far = cropRule("e", 400, 250, picture, start, 80, 0, { bleed: true });
    expect(far.snapped).toBe(false);
    expect(far.crop.r).toBeCloseTo(4);
  });

  it("keeps the box 32 px and the picture 8 % visible", () => {
    const result = cropRule("e", 500, 250, picture, undefined, -490, 0);
    expect(result.width).toBe(32);
    expect(100 - result.crop.l - result.crop.r).toBeGreaterThanOrEqual(
      8 - 0.05,
    );
  });

  it("lets the box leave the picture with bleed, changing the ratio only", () => {
    const result = cropRule("e", 500, 250, picture, undefined, 100, 0, {
      bleed: true,
      snap: false,
    });
    expect(result.crop).toEqual({ l: 0, t: 0, r: 0, b: 0 });
    expect(result.ratio).toBe(2.4);
    expect(settledCrop(result, picture).ratio).toBe(2.4);
  });

  it("writes only what reads back: sides and ratio inside the accepted range", () => {
    const tall = { width: 100, height: 5000 };
    const result = cropRule("s", 100, 5000, tall, undefined, 0, -4990, {
      snap: false,
    });
    const settled = settledCrop(result, tall);
    const written = writeImageTitle({
      ...DEFAULT_ATTRIBUTES,
      ...settled,
    });
    expect(writeImageTitle(readImageTitle(written))).toBe(written);
    expect(readImageTitle(written).crop).toBeDefined();
  });

  it("drops negligible sides and a ratio equal to the window's", () => {
    const result = cropRule("w", 500, 250, picture, undefined, 0.5, 0, {
      snap: false,
    });
    expect(settledCrop(result, picture)).toEqual({
      crop: { l: 0, t: 0, r: 0, b: 0 },
      ratio: undefined,
      width: 500,
    });
  });
});
