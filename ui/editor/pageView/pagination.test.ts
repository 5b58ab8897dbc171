import { describe, expect, it } from "vitest";
import {
  alignSpacers,
  paginate,
  type BlockSource,
  type LayoutBlock,
} from "./pagination";
import { DEFAULT_GEOMETRY, SHEET_GAP } from "./pageGeometry";

/** Blocks of the given natural heights laid out with `spacers` (block index → height); "h" marks a heading. */
function layout(
  heights: ReadonlyArray<number | string>,
  spacers: Map<number, number> = new Map(),
  extra: ReadonlyMap<number, Pick<LayoutBlock, "trim" | "inView">> = new Map(),
) {
  const blocks: LayoutBlock[] = [];
  let top = 0;
  heights.forEach((h, i) => {
    const heading = typeof h === "string";
    const natural = heading ? Number(h.slice(1)) : h;
    const spacer = spacers.get(i) ?? 0;
    blocks.push({
      from: i,
      top,
      height: natural + spacer,
      spacer,
      heading,
      ...extra.get(i),
    });
    top += natural + spacer;
  });
  const source: BlockSource = {
    at: (pos) => blocks[pos]!,
    next: (b) => blocks[b.from + 1] ?? null,
    previous: (b) => blocks[b.from - 1] ?? null,
  };
  return source;
}

const run = (heights: ReadonlyArray<number | string>) => {
  const result = paginate(layout(heights), DEFAULT_GEOMETRY, 0, Infinity);
  return { spacers: Object.fromEntries(result.spacers), pages: result.pages };
};

// Letter: content runs from 96 to 960 on the first sheet, 1180 to 2044 on the second.
const PITCH = 1056 + SHEET_GAP;
describe("pagination", () => {
  it.each([
    ["short note on one sheet", [20, 20, 20], {}, 1],
    // 850 px of text, then a heading starting 10 px above the bottom margin.
    [
      "heading near the margin moves on",
      [850, "h30", 20],
      { 1: PITCH + 96 - (96 + 850) },
      2,
    ],
    // The heading would fit alone, but its paragraph would not: both move.
    [
      "heading kept with its text",
      [800, "h30", 60],
      { 1: PITCH + 96 - (96 + 800) },
      2,
    ],
    // Taller than a sheet's content area: stays on its sheet and overflows;
    // the text after it goes on from where it ends.
    ["block taller than a sheet", [1200, 20], {}, 2],
    ["line crossing the margin", [860, 24], { 1: PITCH + 96 - 956 }, 2],
  ])("%s", (_name, heights, spacers, pages) => {
    expect(run(heights)).toEqual({ spacers, pages });
  });

  it("repaginates from a changed block and stops at the first sheet that starts as before", () => {
    const heights = [400, 300, 100, 100, 300, 40];
    const first = paginate(layout(heights), DEFAULT_GEOMETRY, 0, Infinity);
    const placed = new Map(first.spacers.map(([from, h]) => [from, h]));
    expect(first.spacers).toEqual([[3, PITCH + 96 - (96 + 800)]]);
    // Typing that keeps every height: the pass ends at the next sheet.
    const retyped = paginate(layout(heights, placed), DEFAULT_GEOMETRY, 1, 1);
    expect(retyped).toEqual({
      from: 0,
      to: 4,
      spacers: first.spacers,
      pages: null,
    });
    // The first block grows by 100 px: the sheet break moves one block up,
    // exactly as a pass over the whole note places it.
    const grown = [500, ...heights.slice(1)];
    const again = paginate(layout(grown, placed), DEFAULT_GEOMETRY, 0, 0);
    const full = paginate(layout(grown), DEFAULT_GEOMETRY, 0, Infinity);
    expect(again.spacers).toEqual([[2, PITCH + 96 - (96 + 800)]]);
    expect(again).toEqual(full);
  });
});

describe("spacer stability and fine alignment", () => {
  // Block 3 starts the second sheet: 800 px of text above it.
  const heights = [400, 300, 100, 100, 40];
  const placed = new Map([[3, PITCH - 800]]);

  it.each<[string, number, boolean, number | undefined, number]>([
    ["a spacer in view stays when 20 px off", 20, true, undefined, PITCH - 800],
    ["out of view it follows the text", 20, false, undefined, PITCH - 820],
    ["in view it follows once 40 px off", 40, true, undefined, PITCH - 840],
    ["a new spacer takes the block's trim", 0, false, -3, PITCH - 800 - 3],
  ])("%s", (_name, growth, inView, trim, spacer) => {
    const grown = [heights[0]! + growth, ...heights.slice(1)];
    const existing = trim === undefined ? placed : new Map<number, number>();
    const extra = new Map([[3, { inView, trim }]]);
    const result = paginate(
      layout(grown, existing, extra),
      DEFAULT_GEOMETRY,
      0,
      0,
    );
    expect(result.spacers).toEqual([[3, spacer]]);
  });

  // The second sheet's content starts at 1084 + 96 = 1180.
  it.each([
    ["on the sheet's content top", 1180, null],
    ["10 px low", 1190, -10],
    ["30 px high", 1150, 30],
    ["a fraction off is left", 1180.2, null],
    ["too far off to be a rounding error", 1240, null],
  ])("aligns a line %s", (_name, lineTop, by) => {
    const corrected = alignSpacers(
      [{ from: 7, height: 200, lineTop }],
      DEFAULT_GEOMETRY,
    );
    expect(corrected).toEqual(
      by === null ? [] : [{ from: 7, height: 200 + by, by }],
    );
  });
});
