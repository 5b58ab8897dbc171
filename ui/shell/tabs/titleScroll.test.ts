import { describe, expect, it } from "vitest";
import { titleScrollRound } from "./titleScroll";

describe("titleScrollRound", () => {
  it.each([
    // overflow px, round ms, slide ms: 24 px a second, at least 2.5 s, 1.5 s rests
    [120, 8000, 5000],
    [30, 5500, 2500],
  ])("a title %d px too wide takes %d ms a round", (overflow, round, slide) => {
    const result = titleScrollRound(overflow);
    expect(result?.duration).toBe(round);
    expect(result?.keyframes.map((frame) => frame.transform)).toEqual([
      "translateX(0)",
      "translateX(0)",
      `translateX(${-overflow}px)`,
      `translateX(${-overflow}px)`,
    ]);
    const offsets = result!.keyframes.map((frame) => frame.offset! * round);
    expect(offsets[1]).toBeCloseTo(1500);
    expect(offsets[2]! - offsets[1]!).toBeCloseTo(slide);
  });

  it("leaves a title that fits alone", () => {
    expect(titleScrollRound(0)).toBeNull();
    expect(titleScrollRound(-20)).toBeNull();
  });
});
