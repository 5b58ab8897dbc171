import { describe, expect, it } from "vitest";
import { convertHtmlTable } from "./htmlTable";

const marked = (text: string) => `[${text}]`;

describe("HTML tables in exported HTML", () => {
  it.each([
    [
      "spans and alignments kept, the first row as the head",
      '<table><tr><th align="right">A</th><th>B</th></tr><tr><td rowspan="2" style="text-align:center">1</td><td>2</td></tr><tr><td>3</td></tr></table>',
      [
        "<table>",
        "  <thead>",
        '    <tr><th style="text-align: right">[A]</th><th>[B]</th></tr>',
        "  </thead>",
        "  <tbody>",
        '    <tr><td rowspan="2" style="text-align: center">[1]</td><td>[2]</td></tr>',
        "    <tr><td>[3]</td></tr>",
        "  </tbody>",
        "</table>",
      ].join("\n"),
    ],
    [
      "a row span in the first row keeps every row in the body",
      '<table><tr><td rowspan="2">a</td><td>b</td></tr><tr><td>c</td></tr></table>',
      [
        "<table>",
        "  <tbody>",
        '    <tr><th rowspan="2">[a]</th><th>[b]</th></tr>',
        "    <tr><td>[c]</td></tr>",
        "  </tbody>",
        "</table>",
      ].join("\n"),
    ],
    [
      "cell markup read as Markdown; handlers and scripts dropped",
      '<table onclick="x()"><tr><td onmouseover="y()"><b>b</b><script>z()</script><br>c</td></tr></table>',
      [
        "<table>",
        "  <thead>",
        "    <tr><th>[**b**<br>c]</th></tr>",
        "  </thead>",
        "  <tbody>",
        "  </tbody>",
        "</table>",
      ].join("\n"),
    ],
  ])("%s", (_name, source, expected) => {
    expect(convertHtmlTable(source, marked)).toBe(expected);
  });

  it.each([
    ["no table", "<p>text</p>"],
    ["an empty table", "<table></table>"],
    [
      "more than 100 columns",
      '<table><tr><td colspan="100">a</td><td>b</td></tr></table>',
    ],
  ])("gives nothing for %s", (_name, source) => {
    expect(convertHtmlTable(source, marked)).toBeNull();
  });
});
