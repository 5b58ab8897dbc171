import { describe, expect, it } from "vitest";
import { foldEffect, foldedRanges } from "@codemirror/language";
import type { EditorState, TransactionSpec } from "@codemirror/state";
import { listFolding } from "./listFolding";
import { markdownSupport } from "./markdownLanguage";
import { stateOf } from "./testState";

/** "* a\n  * b\n  * c\n* d", caret at the end, the nested part of its first item folded. */
function folded(): EditorState {
  return stateOf("* a\n  * b\n  * c\n* d|", [
    markdownSupport(),
    listFolding(),
  ]).update({ effects: foldEffect.of({ from: 3, to: 15 }) }).state;
}

const folds = (state: EditorState) => {
  const out: string[] = [];
  foldedRanges(state).between(0, state.doc.length, (from, to) => {
    out.push(`${from}-${to}`);
  });
  return out;
};

describe("folded list items", () => {
  it.each<[string, TransactionSpec, string[]]>([
    ["caret at the fold start", { selection: { anchor: 3 } }, ["3-15"]],
    ["caret just inside", { selection: { anchor: 4 } }, []],
    ["caret at the fold end", { selection: { anchor: 15 } }, []],
    ["caret after the fold", { selection: { anchor: 16 } }, ["3-15"]],
    [
      "an edit that brings the caret to the fold end",
      { changes: { from: 15, to: 19 } },
      [],
    ],
    [
      "an edit before the fold",
      { changes: { from: 0, insert: "x" } },
      ["4-16"],
    ],
  ])("%s", (_, change, expected) => {
    expect(folds(folded().update(change).state)).toEqual(expected);
  });
});
