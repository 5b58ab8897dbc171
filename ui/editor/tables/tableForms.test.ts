import { describe, expect, it } from "vitest";
import { readHtmlTable, writeHtmlTable } from "./htmlForm";
import { readTableSource, writeTableSource } from "./tableSource";
import { tableOf, type TableModel } from "./tableModel";

const lines = (...rows: string[]) => rows.join("\n");

describe("pipe form", () => {
  it.each([
    [
      "alignments",
      lines("| a | b | c |", "|:---:|---:|---|", "| 1 | 2 | 3 |"),
      {
        rows: [
          ["a", "b", "c"],
          ["1", "2", "3"],
        ],
        aligns: ["center", "right", "left"],
      },
    ],
    [
      "escaped pipes",
      lines("| a \\| b | `c\\|d` |", "|---|---|"),
      { rows: [["a | b", "`c|d`"]], aligns: ["left", "left"] },
    ],
    [
      "ragged rows padded, no outer pipes",
      lines("a | b", ":-- | :-:", "1", "| x | y | z |"),
      {
        rows: [
          ["a", "b", ""],
          ["1", "", ""],
          ["x", "y", "z"],
        ],
        aligns: ["left", "center", "left"],
      },
    ],
  ])("reads %s", (_, source, expected) => {
    const table = readTableSource(source)!;
    expect({ rows: table.rows, aligns: table.aligns }).toEqual(expected);
    expect(table.spans.flat().every(([rs, cs]) => rs === 1 && cs === 1)).toBe(
      true,
    );
  });

  it("writes the canonical form and reads it back unchanged", () => {
    const source = lines(
      "| Name | Qty | Note |",
      "|---|:---:|---:|",
      "| a \\| b | `x\\|y` | **bold**<br>two |",
      "|  |  | end |",
    );
    const table = readTableSource(source)!;
    expect(table.rows[1]).toEqual(["a | b", "`x|y`", "**bold**<br>two"]);
    expect(writeTableSource(table)).toBe(source);
  });

  it("turns line feeds in a cell into spaces", () => {
    expect(writeTableSource(tableOf([["a\nb", "c"]]))).toBe(
      lines("| a b | c |", "|---|---|"),
    );
  });
});

describe("size comment", () => {
  it("keeps widths and heights, one value per column and row", () => {
    const table = {
      ...tableOf([
        ["a", "b", "c"],
        ["1", "2", "3"],
      ]),
      cols: [0, 180],
    };
    expect(writeTableSource(table)).toBe(
      lines(
        "| a | b | c |",
        "|---|---|---|",
        "| 1 | 2 | 3 |",
        "<!--quillory-cols:,180,-->",
      ),
    );
    const both = { ...table, heights: [0, 40.4] };
    const written = writeTableSource(both);
    expect(written.split("\n").at(-1)).toBe(
      "<!--quillory-cols:,180, quillory-rows:,40-->",
    );
    expect(readTableSource(written)).toMatchObject({
      cols: [0, 180, 0],
      heights: [0, 40],
    });
  });

  it.each([
    ["  <!--  quillory-rows:12,x,-3  -->  ", { cols: [], heights: [12, 0, 0] }],
    ["<!-- quillory-cols:7.6 -->", { cols: [8], heights: [] }],
  ])("reads %j", (comment, sizes) => {
    expect(readTableSource(lines("| a |", "|---|", comment))).toMatchObject(
      sizes,
    );
  });

  it("leaves a comment that is not a size comment to the table text", () => {
    const table = readTableSource(lines("| a |", "|---|", "<!-- note -->"))!;
    expect(table.rows.length).toBe(2);
  });
});

const merged: TableModel = {
  rows: [
    ["H1", "H2", "H3"],
    ["a<br>b", "", "c"],
    ["d", "e", ""],
  ],
  aligns: ["left", "left", "right"],
  cols: [],
  heights: [],
  spans: [
    [
      [1, 1],
      [1, 1],
      [1, 1],
    ],
    [
      [1, 2],
      [0, 0],
      [2, 1],
    ],
    [
      [1, 1],
      [1, 1],
      [0, 0],
    ],
  ],
  cellAligns: [
    [null, "center", null],
    [null, null, null],
    [null, null, null],
  ],
};

describe("HTML form", () => {
  it("writes merges, alignments and the head", () => {
    expect(writeTableSource(merged)).toBe(
      lines(
        "<table>",
        "  <thead>",
        '    <tr><th>H1</th><th style="text-align: center">H2</th><th style="text-align: right">H3</th></tr>',
        "  </thead>",
        "  <tbody>",
        '    <tr><td colspan="2">a<br>b</td><td rowspan="2" style="text-align: right">c</td></tr>',
        "    <tr><td>d</td><td>e</td></tr>",
        "  </tbody>",
        "</table>",
      ),
    );
  });

  it("puts a header that spans rows into the body", () => {
    const table: TableModel = {
      ...tableOf([
        ["a", "b"],
        ["", "c"],
      ]),
      spans: [
        [
          [2, 1],
          [1, 1],
        ],
        [
          [0, 0],
          [1, 1],
        ],
      ],
    };
    expect(writeHtmlTable(table)).toBe(
      lines(
        "<table>",
        "  <tbody>",
        '    <tr><th rowspan="2">a</th><th>b</th></tr>',
        "    <tr><td>c</td></tr>",
        "  </tbody>",
        "</table>",
      ),
    );
  });

  it("reads back what it writes, sizes included", () => {
    const sized = { ...merged, cols: [120], heights: [0, 0, 30] };
    const source = writeTableSource(sized);
    expect(
      source.endsWith("\n<!--quillory-cols:120,, quillory-rows:,,30-->"),
    ).toBe(true);
    expect(readTableSource(source)).toEqual({
      ...sized,
      cols: [120, 0, 0],
      heights: [0, 0, 30],
    });
  });

  it.each([
    "**b** and *i*",
    "__u__ ~~s~~ ==m==",
    "`c|d` and `a<b>`",
    '$x<y$ & "q"',
    "a<br>b<br>c",
    "[t](https://example.com/a?b=1&c=2) [rel](notes/other.md)",
    "[**bold** link](https://x.org)",
    '![p](x.png "quillory-width:120") after',
    '[titled](https://x.org "The title")',
    "[t](<a b>)",
    "[win](C:\\notes\\a.md)",
    "[bad](javascript:alert(1)) [unc](\\\\host\\share)",
    "2*3 and 4 * 5, snake_case",
    "\\*not em\\*",
  ])("keeps %j through the HTML form", (cell) => {
    const table: TableModel = {
      ...merged,
      rows: [
        ["h", "x", "y"],
        [cell, "", "c"],
        ["d", "e", ""],
      ],
    };
    const back = readTableSource(writeTableSource(table))!;
    expect(back.rows[1]![0]).toBe(cell);
  });

  it("writes links only for targets the allowed-target check passes unchanged", () => {
    const source = writeHtmlTable({
      ...merged,
      rows: [
        ["[a](https://x.org)", "[b](JavaScript:alert(1))", '![i](x.png "t")'],
        ["", "", ""],
        ["", "", ""],
      ],
    });
    expect(source).toContain('<a href="https://x.org">a</a>');
    expect(source).toContain("[b](JavaScript:alert(1))");
    expect(source).not.toContain('<a href="JavaScript');
    expect(source).toContain("![i](x.png &quot;t&quot;)");
    expect(source).not.toContain("<img");
  });
});

describe("reading HTML tables", () => {
  it("places cells on a grid with spans, alignments and inline formatting", () => {
    const table = readHtmlTable(`
      <table><tr><th align="center">A</th><th>B</th><th>C</th></tr>
      <tr><td rowspan="5" colspan="2"><p style="text-align:end">x<br>y</p><p>z</p></td><td><b>bold</b><b></b> <u>u</u> <del>d</del></td></tr>
      <tr><td><a href="javascript:alert(1)">js</a> <a href="https://ok.org">ok</a> <code>a\`b</code></td></tr>
      <tr><td>late <span>span</span>  <br><br></td><td>extra</td></tr></table>`)!;
    expect(table.rows).toEqual([
      ["A", "B", "C", ""],
      ["x<br>y<br>z", "", "**bold** __u__ ~~d~~", ""],
      ["", "", "js [ok](https://ok.org) ``a`b``", ""],
      ["", "", "late span", "extra"],
    ]);
    expect(table.spans[1]![0]).toEqual([3, 2]);
    expect(table.spans[3]![3]).toEqual([1, 1]);
    expect(table.aligns).toEqual(["left", "left", "left", "left"]);
    expect(table.cellAligns?.[0]?.[0]).toBe("center");
    expect(table.cellAligns?.[1]?.[0]).toBe("right");
    const aligned = readHtmlTable(
      '<table><tr><th style="text-align:right">a</th></tr><tr><td align="right">b</td></tr></table>',
    )!;
    expect([aligned.aligns, aligned.cellAligns]).toEqual([
      ["right"],
      undefined,
    ]);
  });

  it("reads only the table's own rows, not a nested table's", () => {
    const table = readHtmlTable(
      "<table><tr><td>a<table><tr><td>in</td><td>ner</td></tr></table></td></tr><tr><td>b</td></tr></table>",
    )!;
    expect(table.rows.map((row) => row.length)).toEqual([1, 1]);
    expect(table.rows[1]).toEqual(["b"]);
  });

  it("parses inertly: handlers never run and only allowed images are kept", () => {
    const seen: string[] = [];
    (globalThis as { hit?: (s: string) => void }).hit = (s) => seen.push(s);
    const table = readHtmlTable(
      '<table><tr><td><img src="x" onerror="hit(1)">a<svg onload="hit(2)"></svg><script>hit(3)</script><img src="javascript:hit(4)"></td></tr></table>',
    )!;
    expect(table.rows).toEqual([["![](x)a"]]);
    expect(seen).toEqual([]);
  });

  it.each([
    ["no table", "<p>hi</p>"],
    ["an empty grid", "<table></table>"],
    ["over 100 columns", `<table><tr>${"<td>x</td>".repeat(101)}</tr></table>`],
    [
      "a span past 100 columns",
      '<table><tr><td>a</td><td colspan="100">b</td></tr></table>',
    ],
    ["over 1000 rows", `<table>${"<tr><td>x</td></tr>".repeat(1001)}</table>`],
  ])("fails for %s", (_, html) => {
    expect(readHtmlTable(html)).toBeNull();
  });
});

describe("tables the widget cannot stand for", () => {
  it.each([
    ["over 1000 rows", lines("| h |", "|---|", ...Array(1000).fill("| x |"))],
    [
      "over 100 columns",
      lines(`|${" a |".repeat(101)}`, `|${"---|".repeat(101)}`),
    ],
    ["HTML with no rows", "<table>\n</table>"],
  ])("%s reads as nothing", (_, source) => {
    expect(readTableSource(source)).toBeNull();
  });

  it("reads 1000 rows", () => {
    expect(
      readTableSource(lines("| h |", "|---|", ...Array(999).fill("| x |")))
        ?.rows.length,
    ).toBe(1000);
  });
});
