import { describe, expect, it } from "vitest";
import type { StateCommand } from "@codemirror/state";
import { ensureSyntaxTree } from "@codemirror/language";
import { backspaceRules, enterRules, selectAllInBlock } from "./typingKeys";
import { run, stateOf, textOf } from "./testState";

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
  ["```\na|\nb\n```", selectAllInBlock, "```\n«a\nb»\n```"],
  ["```\n«a\nb»\n```", selectAllInBlock, null],
  ["```|\na\n```", selectAllInBlock, null],
];

describe("Enter, Backspace and select-all rules", () => {
  it.each(cases)("%j", (doc, command, expected) => {
    const state = stateOf(doc);
    ensureSyntaxTree(state, state.doc.length);
    const next = run(state, command);
    expect(next === state ? null : textOf(next)).toBe(expected);
  });
});
