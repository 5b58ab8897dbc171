import { describe, expect, it } from "vitest";
import { markdownToRtf } from "./rtf";

/** The body lines of the RTF for `markdown`, without header and closing brace. */
const body = (markdown: string) =>
  markdownToRtf(markdown).split("\n").slice(1, -1);

describe("RTF conversion", () => {
  it.each([
    ["a \\ b {c}", "a \\\\ b \\{c\\}\\par"],
    ["café", "caf\\u233?\\par"],
    ["中", "\\u20013?\\par"],
    // U+FFFD and a surrogate pair: code units above U+7FFF are negative.
    ["\ufffd😀", "\\u-3?\\u-10179?\\u-8704?\\par"],
    ["**b**", "{\\b b}\\par"],
    ["*i* and _u_ and ~~s~~", "{\\i i} and {\\i u} and {\\strike s}\\par"],
    ["`x{}`", "{\\f1 x\\{\\}}\\par"],
    ["snake_case_name", "snake_case_name\\par"],
    ["# H", "{\\fs40\\b H}\\par"],
    ["###### Six ##", "{\\fs24\\b Six}\\par"],
    ["- item", "{\\bullet\\tab item}\\par"],
    ["12. twelfth", "twelfth\\par"],
    ["", "\\par"],
  ])("%j", (markdown, line) => {
    expect(body(markdown)).toEqual([line]);
  });

  it("wraps the lines in the header group with both fonts", () => {
    const rtf = markdownToRtf("one\r\ntwo\n");
    expect(rtf).toBe(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}{\\f1 Consolas;}}\\fs22\none\\par\ntwo\\par\n\\par\n}",
    );
  });
});
