import { describe, expect, it } from "vitest";
import { outlineTree, type Heading } from "../../editor/documentOutline";
import { outlineRows, visibleRows } from "./outlineModel";

const headings = (...levels: [number, string][]): Heading[] =>
  levels.map(([level, text], i) => ({
    level,
    text,
    from: i * 10,
    lineEnd: i * 10 + 5,
  }));

describe("outline rows", () => {
  const rows = outlineRows(
    outlineTree(
      headings(
        [1, "A"],
        [2, "Notes"],
        [3, "x"],
        [2, "Notes"],
        [1, "B"],
        [2, "Notes"],
      ),
    ),
  );

  it("keys each heading by its path, numbering repeats among siblings only", () => {
    expect(rows.map((row) => [row.key, row.depth, row.hasChildren])).toEqual([
      ["/1:A#0", 0, true],
      ["/1:A#0/2:Notes#0", 1, true],
      ["/1:A#0/2:Notes#0/3:x#0", 2, false],
      ["/1:A#0/2:Notes#1", 1, false],
      ["/1:B#0", 0, true],
      ["/1:B#0/2:Notes#0", 1, false],
    ]);
  });

  it.each([
    ["nothing collapsed", [], ["A", "Notes", "x", "Notes", "B", "Notes"]],
    ["a top heading", ["/1:A#0"], ["A", "B", "Notes"]],
    [
      "a nested heading",
      ["/1:A#0/2:Notes#0"],
      ["A", "Notes", "Notes", "B", "Notes"],
    ],
    [
      "a heading without children",
      ["/1:A#0/2:Notes#1"],
      ["A", "Notes", "x", "Notes", "B", "Notes"],
    ],
  ])("hides what lies under %s", (_name, collapsed, shown) => {
    expect(
      visibleRows(rows, new Set(collapsed)).map((row) => row.heading.text),
    ).toEqual(shown);
  });
});
