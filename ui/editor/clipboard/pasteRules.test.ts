import { describe, expect, it } from "vitest";
import { EditorSelection, EditorState } from "@codemirror/state";
import { markdownSupport } from "../markdownLanguage";
import { stateOf, textOf } from "../testState";
import { addressPaste, codePaste, insideFence } from "./pasteRules";

const URL = "https://e.com/a_(b)";

describe("an address pasted over a selection", () => {
  it.each([
    ["see «word» here", `see [word](https://e.com/a_(b%29)| here`],
    ["«a [b] \\c»", `[a \\[b\\] \\\\c](https://e.com/a_(b%29)|`],
  ])("%j", (text, expected) => {
    const state = stateOf(text);
    expect(textOf(state.update(addressPaste(state, ` ${URL}\n`)!).state)).toBe(
      expected,
    );
  });

  it("links every selected range and fills every empty one", () => {
    const state = EditorState.create({
      doc: "one two",
      selection: EditorSelection.create([
        EditorSelection.range(0, 3),
        EditorSelection.cursor(7),
      ]),
      extensions: EditorState.allowMultipleSelections.of(true),
    });
    const next = state.update(addressPaste(state, "http://x.org")!).state;
    expect(next.doc.toString()).toBe("[one](http://x.org) twohttp://x.org");
    expect(next.selection.ranges.map((r) => r.head)).toEqual([19, 35]);
  });

  it.each([
    ["nothing selected", "a|b", URL],
    ["not an address", "«a»", "ftp://e.com"],
    ["two addresses", "«a»", `${URL} ${URL}`],
  ])("is declined with %s", (_name, text, pasted) => {
    expect(addressPaste(stateOf(text), pasted)).toBeNull();
  });
});

const PY = {
  text: "    if x:\n        y = 1\n    z = `q`\n",
  language: "python",
};

describe("code copied from a code tab", () => {
  it.each([
    [
      "|",
      PY,
      PY.text.replace(/\n/g, "\r\n"),
      "```python\nif x:\n    y = 1\nz = `q`\n```\n|",
    ],
    [
      "text|",
      PY,
      PY.text,
      "text\n```python\nif x:\n    y = 1\nz = `q`\n```\n|",
    ],
    ["a |", { text: "x = `y`", language: "js" }, "x = `y`", "a `` x = `y` ``|"],
    [
      "|",
      { text: "a\n````\nb", language: "luau" },
      "a\n````\nb\n",
      "`````lua\na\n````\nb\n`````\n|",
    ],
  ])("pasted at %j", (text, copy, pasted, expected) => {
    const state = stateOf(text);
    expect(textOf(state.update(codePaste(state, pasted, copy)!).state)).toBe(
      expected,
    );
  });

  it.each([
    ["other text", "|", "not it"],
    ["inside a fenced block", "```\n|\n```", PY.text],
    ["after an unclosed fence", "```\ncode\n|", PY.text],
  ])("is left alone when %s", (_name, text, pasted) => {
    expect(codePaste(stateOf(text), pasted, PY)).toBeNull();
  });
});

describe("inside a fenced block", () => {
  it.each([
    ["```js\nlet |a;\n```", true],
    ["```js|\nlet a;\n```", true],
    ["|```js\nlet a;\n```", false],
    ["```js\nlet a;\n```|", false],
    ["```js\nlet a;|", true],
    ["text|", false],
  ])("%j", (text, inside) => {
    const state = stateOf(text, markdownSupport());
    expect(insideFence(state, state.selection.main.head)).toBe(inside);
  });
});
