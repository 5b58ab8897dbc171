import { ensureSyntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import type { Decoration } from "@codemirror/view";
import { describe, expect, it } from "vitest";
import { extendedBlocks, toggleExtended } from "./codeBlockState";
import { codeBlockState, fencedBlockAt } from "./codeBlocks";
import { blockBody } from "./codeFences";
import { buildPreview } from "./livePreview";
import { markdownSupport } from "./markdownLanguage";
import { stateOf } from "./testState";

const withBlocks = [markdownSupport(), codeBlockState()];

/** Each line as its code-block classes (without the `cm-` prefix) and number. */
function codeLines(state: EditorState): string[] {
  ensureSyntaxTree(state, state.doc.length);
  const set = buildPreview(state, 0, state.doc.length);
  const lines: string[] = [];
  set.between(0, state.doc.length, (from, _to, deco: Decoration) => {
    const attributes = (deco.spec as { attributes?: Record<string, string> })
      .attributes;
    if (!attributes?.["data-code-block"]) return;
    const number = attributes["data-code-line"];
    const classes = (attributes.class ?? "")
      .split(" ")
      .map((cls) => cls.replace(/^cm-/, ""))
      .join(" ");
    lines.push(
      `${state.doc.lineAt(from).number}: ${classes}${number ? ` #${number}` : ""}`,
    );
  });
  return lines;
}

describe("code block lines", () => {
  it.each([
    [
      "away from the caret, the fences collapse",
      "x|\n```js\na\nb\n```",
      [
        "2: code-fence code-fence-open code-fence-collapsed",
        "3: code code-first #1",
        "4: code code-last #2",
        "5: code-fence code-fence-close code-fence-collapsed",
      ],
    ],
    [
      "a touched block shows its fences",
      "```js\na|\n```",
      [
        "1: code-fence code-fence-open",
        "2: code code-first code-last #1",
        "3: code-fence code-fence-close",
      ],
    ],
    [
      "an empty block numbers its fence lines",
      "x|\n~~~\n~~~",
      [
        "2: code-fence code-fence-open code-fence-collapsed code code-first #1",
        "3: code-fence code-fence-close code-fence-collapsed code code-last #2",
      ],
    ],
    ["four backticks closed by three stay text", "x|\n````\na\n```", []],
    [
      "a diagram away from the selection is not code",
      "x|\n```mermaid\na\n```",
      [],
    ],
    [
      "a touched diagram shows as code",
      "```mermaid\n|a\n```",
      [
        "1: code-fence code-fence-open",
        "2: code code-first code-last #1",
        "3: code-fence code-fence-close",
      ],
    ],
  ])("%s", (_name, text, expected) => {
    expect(codeLines(stateOf(text, withBlocks))).toEqual(expected);
  });

  it("keeps one block extended while text is typed above it, and no other", () => {
    let state = stateOf("x|\n```\nfirst\n```\n\n```\nsecond\n```", withBlocks);
    state = state.update({ effects: toggleExtended.of(2) }).state;
    state = state.update({
      changes: { from: 0, insert: "more text\n\n" },
    }).state;
    expect(state.field(extendedBlocks)).toEqual([13]);
    expect(codeLines(state)).toEqual([
      "4: code-fence code-fence-open code-fence-collapsed",
      "5: code code-extended code-first code-last code-scroll-end #1",
      "6: code-fence code-fence-close code-fence-collapsed",
      "8: code-fence code-fence-open code-fence-collapsed",
      "9: code code-first code-last #1",
      "10: code-fence code-fence-close code-fence-collapsed",
    ]);
    state = state.update({ effects: toggleExtended.of(13) }).state;
    expect(state.field(extendedBlocks)).toEqual([]);
  });

  it("forgets a block whose text is deleted", () => {
    let state = stateOf("x|\n```\na\n```\n", withBlocks);
    state = state.update({ effects: toggleExtended.of(2) }).state;
    state = state.update({ changes: { from: 1, to: state.doc.length } }).state;
    expect(state.field(extendedBlocks)).toEqual([]);
  });
});

describe("the block of a copy button", () => {
  it.each([
    ["x|\n```js\na\n\tb\n```\n", 2, "a\n\tb"],
    ["x|\n  ~~~\n  a\n  ~~~", 2, "  a"],
    ["x|\n```\n```", 2, ""],
    ["x|\n````\na\n```", 2, null],
  ])("%j at %i copies %j", (text, start, body) => {
    const state = stateOf(text, withBlocks);
    ensureSyntaxTree(state, state.doc.length);
    const block = fencedBlockAt(state, start);
    expect(block && blockBody(state.doc, block)).toBe(body);
  });
});
