import { history, undo } from "@codemirror/commands";
import { EditorState, type TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { lineEndings, textWithEndings } from "./lineEndings";

function edited(text: string, ...specs: TransactionSpec[]) {
  let state = EditorState.create({
    doc: text,
    extensions: [history(), lineEndings(text)],
  });
  for (const spec of specs) state = state.update(spec).state;
  return state;
}

const atEnd = (insert: string) => (state: EditorState) => ({
  changes: { from: state.doc.length, insert },
});

describe("line endings", () => {
  it.each([
    ["mixed, mostly CRLF", "a\r\nb\nc\r\nd\r\n", "a\r\nb\nc\r\nd\r\nx\r\ny"],
    ["mixed, mostly LF", "a\nb\r\nc\nd\n", "a\nb\r\nc\nd\nx\ny"],
    ["lone CR", "a\rb\rc", "a\rb\rcx\ry"],
    ["plain LF", "a\nb\n", "a\nb\nx\ny"],
  ])(
    "keeps untouched endings of a %s file; new lines take the usual one",
    (_name, text, expected) => {
      expect(textWithEndings(edited(text))).toBe(text);
      const state = edited(text);
      expect(textWithEndings(state.update(atEnd("x\ny")(state)).state)).toBe(
        expected,
      );
    },
  );

  it("brings a deleted break's ending back on undo", () => {
    const text = "one\ntwo\r\nthree\nfour\n";
    const state = edited(text, { changes: { from: 2, to: 10 } });
    expect(textWithEndings(state)).toBe("onree\nfour\n");
    let back = state;
    undo({ state: back, dispatch: (tr) => (back = tr.state) });
    expect(textWithEndings(back)).toBe(text);
  });

  it("keeps an exceptional break when text is typed on either side of it", () => {
    const text = "a\nb\r\nc\n";
    // "b|\r\n|c": type before and after the CRLF break.
    const state = edited(
      text,
      { changes: { from: 3, insert: "X" } },
      { changes: { from: 5, insert: "Y" } },
    );
    expect(textWithEndings(state)).toBe("a\nbX\r\nYc\n");
  });
});
