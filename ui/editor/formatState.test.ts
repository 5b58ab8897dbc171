import { describe, expect, it } from "vitest";
import { ensureSyntaxTree } from "@codemirror/language";
import { formatAt, isPlainParagraphLine } from "./formatState";
import { stateOf } from "./testState";

describe("format at the caret", () => {
  it.each([
    [
      "a **b|** c",
      { bold: true, italic: false, strike: false, code: false, heading: 0 },
    ],
    [
      "***b|***",
      { bold: true, italic: true, strike: false, code: false, heading: 0 },
    ],
    [
      "~~s|~~ `c`",
      { bold: false, italic: false, strike: true, code: false, heading: 0 },
    ],
    [
      "### T `c|`",
      { bold: false, italic: false, strike: false, code: true, heading: 3 },
    ],
    [
      "plain|",
      { bold: false, italic: false, strike: false, code: false, heading: 0 },
    ],
  ])("%j", (doc, expected) => {
    const state = stateOf(doc);
    ensureSyntaxTree(state, state.doc.length);
    expect(formatAt(state)).toEqual(expected);
  });

  it.each([
    ["Some text|", true],
    ["|", false],
    ["# H|", false],
    ["  - item|", false],
    ["> q|", false],
    ["|| a", false],
    ["$$|", false],
    ["---|", false],
    ["#hashtag|", true],
  ])("%j is a plain paragraph line: %s", (doc, expected) => {
    expect(isPlainParagraphLine(stateOf(doc))).toBe(expected);
  });
});
