import { EditorSelection, EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { countSelection, countText, documentWords } from "./textCounts";

describe("word and character counts", () => {
  it.each([
    ["empty", "", { words: 0, chars: 0 }],
    ["words", "one two  three\tfour", { words: 4, chars: 19 }],
    ["an emoji is two characters", "hi 😀", { words: 2, chars: 5 }],
    ["CRLF breaks count once", "a b\r\nc\r\n", { words: 3, chars: 6 }],
    ["only white space", " \n\t ", { words: 0, chars: 4 }],
    // Long texts are read in pieces: a word across a piece boundary counts once.
    [
      "a word across a read boundary",
      `${"a ".repeat(32767)}abc\ncd ${"x".repeat(70000)}`,
      { words: 32770, chars: 65534 + 7 + 70000 },
    ],
  ])("%s", (_name, text, counts) => {
    expect(countText(text)).toEqual(counts);
    // The editor holds the same text with plain line breaks.
    const state = EditorState.create({ doc: text, extensions: documentWords });
    expect({
      words: state.field(documentWords),
      chars: state.doc.length,
    }).toEqual(counts);
  });

  it("adds up every selection range", () => {
    const state = EditorState.create({
      doc: "alpha beta gamma delta",
      selection: EditorSelection.create([
        EditorSelection.range(0, 10),
        EditorSelection.range(13, 16),
        EditorSelection.cursor(20),
      ]),
      extensions: EditorState.allowMultipleSelections.of(true),
    });
    expect(countSelection(state.doc, state.selection)).toEqual({
      words: 3,
      chars: 13,
    });
  });

  it.each([
    ["typing inside a word", "alpha beta", [{ from: 7, insert: "x" }]],
    ["splitting a word", "alphabeta gamma", [{ from: 5, insert: " " }]],
    ["joining two words", "alpha beta", [{ from: 5, to: 6 }]],
    ["deleting everything", "a b c", [{ from: 0, to: 5 }]],
    ["pasting lines", "one\ntwo", [{ from: 3, insert: "\nx y\nz " }]],
    [
      "two changes that touch",
      "ab cd ef",
      [
        { from: 2, to: 3, insert: "x" },
        { from: 3, to: 3, insert: " q " },
      ],
    ],
    [
      "changes at both ends",
      "a bb ccc",
      [
        { from: 0, insert: "z" },
        { from: 8, insert: "z y" },
      ],
    ],
  ])("follows edits exactly: %s", (_name, doc, changes) => {
    const start = EditorState.create({ doc, extensions: documentWords });
    const next = start.update({ changes }).state;
    expect(next.field(documentWords)).toBe(
      countText(next.doc.toString()).words,
    );
  });
});
