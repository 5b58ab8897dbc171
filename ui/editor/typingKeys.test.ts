import { describe, expect, it } from "vitest";
import {
  EditorSelection,
  EditorState,
  type StateCommand,
} from "@codemirror/state";
import { ensureSyntaxTree } from "@codemirror/language";
import {
  backspaceRules,
  blockArrowKeys,
  enterRules,
  selectAllInBlock,
  singleCaret,
} from "./typingKeys";
import { run, stateOf, textOf } from "./testState";

const [arrowUp, arrowDown] = blockArrowKeys.map(
  (binding) => binding.run as unknown as StateCommand,
);

// `null` expected: the rule declines and the next binding runs.
const cases: [string, StateCommand, string | null][] = [
  ["$$|$$", enterRules, "$$\n|\n$$"],
  ["## |Title", enterRules, "\n## |Title"],
  ["#| Title", enterRules, "\n#| Title"],
  ["## Title|", enterRules, null],
  ["> |", enterRules, "|"],
  ["> > |", enterRules, "> |"],
  ["> - |", enterRules, "> |"],
  ["> quote\nlazy|", enterRules, "> quote\nlazy\n|"],
  ["- a\n- |", enterRules, "- a\n|"],
  ["1. a\n2. b\n3. c\n    * |", enterRules, "1. a\n2. b\n3. c\n4. |"],
  ["- [ ] a\n    - [ ] |", enterRules, "- [ ] a\n- [ ] |"],
  ["```python|", enterRules, "```python\n|\n```"],
  ["```\ncode\n```|", enterRules, null],
  ["- [x] |", backspaceRules, "|"],
  ["  1. [ ] |", backspaceRules, "  |"],
  ["$$\nx\n$$\n|", backspaceRules, "$$\nx|\n$$\n"],
  ["`$$`\nx\n$$\n|", backspaceRules, null],
  ["$$\na|bc\nd\n$$", arrowDown!, "$$\nabc\nd|\n$$"],
  ["$$\nabc\nd\n$|$", arrowUp!, "$$\nabc\nd|\n$$"],
  ["$$\nabc\n$|$\nnext", arrowDown!, null],
  ["$$ inline $|$\nnext", arrowDown!, null],
  ["```\na|\nb\n```", selectAllInBlock, "```\n«a\nb»\n```"],
  ["```\n«a\nb»\n```", selectAllInBlock, null],
  ["```|\na\n```", selectAllInBlock, null],
];

describe("Enter, Backspace, select-all and arrow rules", () => {
  it.each(cases)("%j", (doc, command, expected) => {
    const state = stateOf(doc);
    ensureSyntaxTree(state, state.doc.length);
    const next = run(state, command);
    expect(next === state ? null : textOf(next)).toBe(expected);
  });
});

describe("Escape with several carets", () => {
  it("keeps a caret at the main range's head only when there are several", () => {
    const state = EditorState.create({
      doc: "one two three",
      extensions: EditorState.allowMultipleSelections.of(true),
      selection: EditorSelection.create(
        [EditorSelection.cursor(1), EditorSelection.range(4, 7)],
        1,
      ),
    });
    const next = run(state, singleCaret);
    expect(next.selection.ranges.map((r) => [r.anchor, r.head])).toEqual([
      [7, 7],
    ]);
    expect(run(next, singleCaret)).toBe(next);
  });
});
