import { describe, expect, it } from "vitest";
import { paginate, type BlockSource, type LayoutBlock } from "./pagination";
import { DEFAULT_GEOMETRY, SHEET_GAP } from "./pageGeometry";

/** Blocks of the given natural heights laid out with `spacers` (block index → height); "h" marks a heading. */
function layout(
  heights: ReadonlyArray<number | string>,
  spacers: Map<number, number> = new Map(),
) {
  const blocks: LayoutBlock[] = [];
  let top = 0;
  heights.forEach((h, i) => {
    const heading = typeof h === "string";
    const natural = heading ? Number(h.slice(1)) : h;
    const spacer = spacers.get(i) ?? 0;
    blocks.push({ from: i, top, height: natural + spacer, spacer, heading });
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
