import { describe, expect, it } from "vitest";
import { ensureSyntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import { horizontalRules, ruleKeys } from "./horizontalRules";
import { markdownSupport } from "./markdownLanguage";
import { run, stateOf, textOf } from "./testState";

const [enter, , backspace] = ruleKeys.map((binding) => binding.run);

function withRules(doc: string): EditorState {
  const state = stateOf(doc, [markdownSupport(), horizontalRules()]);
  ensureSyntaxTree(state, state.doc.length);
  return state;
}

/** Types `keys` one by one as the user would. */
function type(state: EditorState, keys: string): EditorState {
  for (const key of keys) {
    const at = state.selection.main.head;
    state = state.update({
      changes: { from: at, insert: key },
      selection: { anchor: at + 1 },
      userEvent: "input.type",
    }).state;
    ensureSyntaxTree(state, state.doc.length);
  }
  return state;
}

function moveTo(state: EditorState, pos: number): EditorState {
  return state.update({ selection: { anchor: pos }, userEvent: "select" })
    .state;
}

describe("horizontal rules", () => {
  it.each([
    ["a\n\n|\n\nb", "a\n\n\\---\n\n|b"],
    ["```\n|\n```\nb", "```\n---\n```\n|b"],
    ["$$\n|\n$$\nb", "$$\n---\n$$\n|b"],
    ["---\ntitle: x\n|\n", "---\ntitle: x\n---\n|"],
  ])("typing --- in %j and moving away keeps the text %j", (doc, expected) => {
    const typed = type(withRules(doc), "---");
    const away = typed.doc.toString().indexOf("b");
    expect(textOf(moveTo(typed, away < 0 ? typed.doc.length : away))).toBe(
      expected,
    );
  });

  it.each([
    ["text\n|", "text\n\n---\n|"],
    ["\n|", "\n---\n|"],
  ])("Enter after typing --- in %j draws a rule", (doc, expected) => {
    expect(textOf(run(type(withRules(doc), "---"), enter!))).toBe(expected);
  });

  it.each([
    ["a\n---\n|", "a\n\\---|"],
    ["a\n---\n|b", "a\n\\---|\nb"],
    ["a\n\\|---", "a|---"],
    ["```\n---\n|\n```", null],
  ])("Backspace near a rule in %j", (doc, expected) => {
    const state = withRules(doc);
    const next = run(state, backspace!);
    expect(next === state ? null : textOf(next)).toBe(expected);
  });

  it("editing a literal \\--- so it no longer reads so drops the backslash", () => {
    expect(textOf(type(withRules("\\---|"), "x"))).toBe("---x|");
  });
});
