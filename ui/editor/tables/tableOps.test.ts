import { describe, expect, it } from "vitest";
import { gridHtml, gridText, pastedGrid, pasteGrid } from "./gridClipboard";
import { rectOf } from "./gridRect";
import {
  alignCells,
  deleteColumn,
  deleteRow,
  insertColumn,
  insertRow,
  mergeCells,
  moveColumn,
  moveRow,
  setSize,
  unmergeCells,
} from "./tableOps";
import { readTableSource, writeTableSource } from "./tableSource";
import { spansValid, tableOf, type TableModel } from "./tableModel";

const grid = (rows: number, cols: number) =>
  tableOf(
    Array.from({ length: rows }, (_, r) =>
      Array.from({ length: cols }, (_, c) => `${r}${c}`),
    ),
  );

describe("alignment and form switching", () => {
  it("one cell aligned right needs HTML; the whole column aligned goes back to pipes", () => {
    const table = grid(3, 2);
    const one = alignCells(table, rectOf(1, 1, 1, 1), "right");
    const html = writeTableSource(one);
    expect(html).toContain('<td style="text-align: right">11</td>');
    expect(readTableSource(html)).toEqual(one);
    const column = alignCells(one, rectOf(0, 1, 2, 1), "right");
    expect(writeTableSource(column)).toBe(
      "| 00 | 01 |\n|---|---:|\n| 10 | 11 |\n| 20 | 21 |",
    );
  });
});

describe("merging", () => {
  it("joins the texts with <br> and writes a column span", () => {
    const table = tableOf([
      ["h", "i"],
      ["a", "b"],
    ]);
    const merged = mergeCells(table, rectOf(1, 0, 1, 1))!;
    expect(merged.rows[1]).toEqual(["a<br>b", ""]);
    expect(writeTableSource(merged)).toContain('<td colspan="2">a<br>b</td>');
    const back = unmergeCells(merged, rectOf(1, 0, 1, 0))!;
    expect(writeTableSource(back)).toBe("| h | i |\n|---|---|\n| a<br>b |  |");
  });

  it("keeps the top-left cell's alignment and grows over touched areas", () => {
    const table = alignCells(grid(3, 3), rectOf(1, 0, 1, 0), "center");
    const first = mergeCells(table, rectOf(1, 1, 2, 1))!;
    const both = mergeCells(first, rectOf(1, 0, 1, 1))!;
    expect(both.spans[1]![0]).toEqual([2, 2]);
    expect(both.rows[1]![0]).toBe("10<br>11<br>21<br>20");
    expect(both.cellAligns?.[1]?.[0]).toBe("center");
    expect(spansValid(both)).toBe(true);
  });

  it.each([
    ["merge of one cell", (t: TableModel) => mergeCells(t, rectOf(1, 1, 1, 1))],
    [
      "unmerge without a merged area",
      (t: TableModel) => unmergeCells(t, rectOf(0, 0, 2, 2)),
    ],
    ["deleting the header row", (t: TableModel) => deleteRow(t, 0)],
    ["deleting the last row", () => deleteRow(tableOf([["a"]]), 0)],
    [
      "deleting the last column",
      () => deleteColumn(tableOf([["a"], ["b"]]), 0),
    ],
    ["a row move into the header", (t: TableModel) => moveRow(t, 2, 0)],
    ["a column past 100", () => insertColumn(grid(1, 100), 100)],
    ["a row past 1000", () => insertRow(grid(1000, 1), 5)],
  ])("refuses %s", (_, op) => {
    expect(op(grid(3, 3))).toBeNull();
  });

  it("refuses a move that would break a merged area", () => {
    const merged = mergeCells(grid(4, 3), rectOf(1, 0, 2, 0))!;
    expect(moveRow(merged, 1, 3)).toBeNull();
    expect(
      moveColumn(mergeCells(grid(2, 3), rectOf(1, 0, 1, 1))!, 0, 2),
    ).toBeNull();
  });
});

describe("rows and columns", () => {
  it("inserts above the header below it, and inside merged areas extends them", () => {
    expect(insertRow(grid(2, 2), 0)!.rows.map((r) => r[0])).toEqual([
      "00",
      "",
      "10",
    ]);
    const merged = mergeCells(grid(3, 3), rectOf(0, 0, 1, 1))!;
    const wider = insertColumn(merged, 1)!;
    expect(wider.spans[0]!.slice(0, 3)).toEqual([
      [2, 3],
      [0, 0],
      [0, 0],
    ]);
    const taller = insertRow(merged, 1)!;
    expect(taller.spans[0]![0]).toEqual([3, 2]);
    expect(spansValid(wider) && spansValid(taller)).toBe(true);
  });

  it("deleting a row or column moves an area's top-left and shrinks crossing areas", () => {
    const merged = alignCells(
      mergeCells(grid(4, 3), rectOf(1, 1, 2, 2))!,
      rectOf(1, 1, 1, 1),
      "right",
    );
    const down = deleteRow(merged, 1)!;
    expect(down.rows[1]![1]).toContain("11");
    expect(down.spans[1]![1]).toEqual([1, 2]);
    expect(down.cellAligns?.[1]?.[1]).toBe("right");
    const across = deleteColumn(merged, 2)!;
    expect(across.spans[1]![1]).toEqual([2, 1]);
    expect(spansValid(down) && spansValid(across)).toBe(true);
  });

  it("moves cells, widths and heights together", () => {
    const sized = setSize(setSize(grid(3, 3), "cols", 0, 50), "heights", 1, 30);
    const columns = moveColumn(sized, 0, 2)!;
    expect(columns.rows[0]).toEqual(["01", "02", "00"]);
    expect(columns.cols).toEqual([0, 0, 50]);
    const rows = moveRow(sized, 1, 2)!;
    expect(rows.rows.map((r) => r[0])).toEqual(["00", "20", "10"]);
    expect(rows.heights).toEqual([0, 0, 30]);
  });

  it("writes a resized middle column into the size comment", () => {
    expect(
      writeTableSource(setSize(grid(2, 3), "cols", 1, 180.3))
        .split("\n")
        .at(-1),
    ).toBe("<!--quillory-cols:,180,-->");
  });
});

describe("grid clipboard", () => {
  it("copies a rectangle grown over merges as TSV and HTML", () => {
    const table = mergeCells(
      {
        ...grid(3, 3),
        rows: [
          ["h", "i", "j"],
          ["a<br>b", "c", "d"],
          ["e", "f", "g"],
        ],
      },
      rectOf(2, 0, 2, 1),
    )!;
    expect(gridText(table, rectOf(0, 0, 1, 1))).toBe("h\ti\na b\tc");
    expect(gridHtml(table, rectOf(2, 1, 2, 1))).toContain(
      '<th colspan="2">e<br>f</th>',
    );
  });

  it.each([
    [
      "TSV",
      "",
      "a\tb\nc\td\n",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    [
      "a pipe table",
      "",
      "| a | b |\n|---|---|\n| c | d |",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    [
      "pipe lines",
      "",
      "|a|b|\n<!-- x -->\n|c|d|",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    [
      "HTML",
      "<table><tr><td>a</td><td><b>b</b></td></tr></table>",
      "a b",
      [["a", "**b**"]],
    ],
    [
      "HTML whose text looks like Markdown",
      "<table><tr><td>*a* [x](y) &lt;u&gt;</td><td>a|b $5 `c` ==m==</td><td><em>i</em></td></tr></table>",
      "",
      [["\\*a\\* \\[x\\](y) \\<u>", "a|b \\$5 \\`c\\` \\=\\=m\\=\\=", "*i*"]],
    ],
  ])("reads pasted %s", (_, html, text, rows) => {
    expect(pastedGrid(html, text, false)?.rows).toEqual(rows);
  });

  it("takes a single plain line as a grid only with a grid selection", () => {
    expect(pastedGrid("", "word", false)).toBeNull();
    expect(pastedGrid("", "word", true)?.rows).toEqual([["word"]]);
  });

  it("repeats a 2x2 block over a 4x4 selection and grows the table", () => {
    const data = pastedGrid("", "a\tb\nc\td", true)!;
    const filled = pasteGrid(grid(3, 3), data, 1, 1, rectOf(1, 1, 4, 4))!;
    expect(filled.area).toEqual(rectOf(1, 1, 4, 4));
    expect(filled.table.rows.slice(1).map((r) => r.slice(1).join(""))).toEqual([
      "abab",
      "cdcd",
      "abab",
      "cdcd",
    ]);
    expect(filled.table.rows[0]).toEqual(["00", "01", "02", "", ""]);
  });

  it("splits merges it touches and refuses past the limits", () => {
    const merged = mergeCells(grid(3, 3), rectOf(1, 0, 2, 1))!;
    const pasted = pasteGrid(merged, tableOf([["x"]]), 2, 1, null)!;
    expect(spansValid(pasted.table)).toBe(true);
    expect(pasted.table.rows[2]![1]).toBe("x");
    expect(
      pasteGrid(grid(2, 2), tableOf([["x", "y"]]), 0, 99, null),
    ).toBeNull();
    expect(
      pasteGrid(grid(2, 2), tableOf([["x"], ["y"]]), 999, 0, null),
    ).toBeNull();
  });
});
