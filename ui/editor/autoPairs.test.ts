import { describe, expect, it } from "vitest";
import { pairInput, type PairFlags } from "./autoPairs";
import { stateOf, textOf } from "./testState";

const ALL: PairFlags = {
  autoQuotes: true,
  autoBrackets: true,
  autoMarkdown: true,
  autoPairAfterText: true,
  markdown: true,
};

function typed(doc: string, keys: string, flags: PairFlags = ALL): string {
  let state = stateOf(doc);
  for (const key of keys) {
    const spec = pairInput(state, key, flags);
    const { from, to } = state.selection.main;
    state = spec
      ? state.update(spec).state
      : state.update({
          changes: { from, to, insert: key },
          selection: { anchor: from + 1 },
        }).state;
  }
  return textOf(state);
}

describe("typing with automatic pairs", () => {
  it.each([
    ["|", "*", "*|*", ALL],
    ["|", "* ", "* |", ALL],
    ["|", "[ ", "- [ ] |", ALL],
    ["3. |", "[ ", "3. [ ] |", ALL],
    ["  |", "[] ", "  - [ ] |", ALL],
    ["see www.example.com|", " ", "see [](https://www.example.com) |", ALL],
    ["see docs.example.io/a|", " ", "see [](https://docs.example.io/a) |", ALL],
    ["`www.example.com|`", " ", "`www.example.com |`", ALL],
    ["|", "(", "(|)", ALL],
    ["|", "()", "()|", ALL],
    ["a|", "(", "a(|)", ALL],
    ["a|", "(", "a(|", { ...ALL, autoPairAfterText: false }],
    ["|x", "(", "(|x", ALL],
    ["|", "``", "``|", ALL],
    ["``|", "`", "```|", ALL],
    ["«word»", "~", "~~«word»~~", ALL],
    ["«word»", "(", "(«word»)", ALL],
    ["«word»", "x", "x|", ALL],
    ["|", "*", "*|", { ...ALL, autoMarkdown: false }],
    ["|", '"', '"|', { ...ALL, autoQuotes: false }],
    [
      "see www.example.com|",
      " ",
      "see www.example.com |",
      { ...ALL, markdown: false },
    ],
    ["|", "[ ", "[ |]", { ...ALL, markdown: false }],
    // Text tabs: only brackets and quotes pair.
    ["|", "* b", "* b|", { ...ALL, markdown: false }],
    ["|", "costs $5 today", "costs $5 today|", { ...ALL, markdown: false }],
    [
      "|",
      "snake_case `x` ~y",
      "snake_case `x` ~y|",
      { ...ALL, markdown: false },
    ],
    ["|", '"q', '"q|"', { ...ALL, markdown: false }],
  ] as [string, string, string, PairFlags][])(
    "%j typing %j",
    (doc, keys, expected, flags) => {
      expect(typed(doc, keys, flags)).toBe(expected);
    },
  );
});
