import { describe, expect, it } from "vitest";
import {
  clampOffset,
  dragDivider,
  isDetached,
  movedEnough,
  shiftOf,
  splitSlot,
  targetIndex,
} from "./dragGeometry";

// Four 150 px tabs 2 px apart.
const slots = [0, 152, 304, 456].map((left) => ({ left, width: 150 }));

describe("a tab drag", () => {
  it.each([
    [{ x: 3, y: 0 }, false],
    [{ x: 2, y: 2 }, false],
    [{ x: 4, y: 0 }, true],
    [{ x: 0, y: -4 }, true],
  ])("starts after 4 px of travel: %o -> %s", (now, started) => {
    expect(movedEnough({ x: 0, y: 0 }, now)).toBe(started);
  });

  it.each([
    ["on the strip", { x: 500, y: 20 }, false],
    ["just inside the band below", { x: 500, y: 74 }, false],
    ["below the band", { x: 500, y: 75 }, true],
    ["above the strip", { x: 500, y: -15 }, true],
    ["beside the window", { x: 1125, y: 20 }, true],
    ["just at the side margin", { x: -24, y: 20 }, false],
  ])("leaves the strip %s: %o", (_name, pointer, detached) => {
    expect(isDetached(pointer, 10, 1100)).toBe(detached);
  });

  it.each([
    ["no travel", 1, 0, 1],
    ["past the next centre", 1, 153, 2],
    ["short of the next centre", 1, 150, 1],
    ["to the far end, clamped", 0, 5000, 3],
    ["to the start, clamped", 3, -5000, 0],
  ])("lands by centres: %s", (_name, from, travel, target) => {
    expect(targetIndex(slots, from, clampOffset(slots, from, travel))).toBe(
      target,
    );
  });

  it("shifts the tabs between source and target by one slot", () => {
    expect([0, 1, 2, 3].map((i) => shiftOf(i, 0, 2, 152))).toEqual([
      0, -152, -152, 0,
    ]);
    expect([0, 1, 2, 3].map((i) => shiftOf(i, 3, 1, 152))).toEqual([
      0, 152, 152, 0,
    ]);
  });

  it.each([
    [[1], 10, 0],
    [[1], 900, 1],
    [[0.5, 0.5], 520, 1],
    [[0.25, 0.75], 300, 1],
    [[0.25, 0.75], 110, 0],
  ])("splits %o at the boundary nearest x=%d", (sizes, x, slot) => {
    expect(splitSlot(sizes, 100, 800, x)).toBe(slot);
  });
});

describe("a divider drag", () => {
  it.each([
    // sizes, container, travel, expected pair
    ["moves both widths", [0.5, 0.5], 1200, 120, [0.6, 0.4]],
    ["stops at 260 px", [0.5, 0.5], 1200, -1000, [260 / 1200, 1 - 260 / 1200]],
    ["keeps a narrow pair equal", [0.5, 0.5], 500, 100, [0.5, 0.5]],
  ])("%s", (_name, sizes, width, travel, expected) => {
    const next = dragDivider(sizes, 1, travel, width);
    expect(next[0]).toBeCloseTo(expected[0]!);
    expect(next[1]).toBeCloseTo(expected[1]!);
  });

  it("leaves the third pane alone while the pair meets its limit", () => {
    const next = dragDivider([0.3, 0.3, 0.4], 1, 100, 1000);
    expect(next.map((n) => Number(n.toFixed(3)))).toEqual([0.34, 0.26, 0.4]);
  });
});
