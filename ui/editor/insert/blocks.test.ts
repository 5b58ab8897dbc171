import { describe, expect, it } from "vitest";
import { EditorState, type TransactionSpec } from "@codemirror/state";
import { stateOf, textOf } from "../testState";
import {
  blockAfter,
  blockBefore,
  deleteBlock,
  duplicateBlock,
  findBlock,
  turnInto,
  type Block,
  type BlockTarget,
} from "./blocks";

function apply(
  text: string,
  action: (state: EditorState, block: Block) => TransactionSpec,
): string {
  const state = stateOf(text);
  return textOf(state.update(action(state, findBlock(state))).state);
}

describe("finding the caret's block", () => {
  it.each([
    ["## Tit|le\n\nbody", "## Title", "heading", 2],
    ["# A\n\n|\n\nB", "", "paragraph", 0],
    ["one\ntw|o\n\nthree", "one\ntwo", "paragraph", 0],
    ["- first\n  mo|re\n- second", "first\n  more", "bullets", 0],
    ["1. one|\n2. two", "one", "ordered", 0],
    ["- [ ] ta|sk", "[ ] task", "task", 0],
    ["```js\nlet| a;\n```\n", "```js\nlet a;\n```", "code", 0],
    ["> quo|ted\n> more", "> quoted\n> more", "quote", 0],
    [
      "|| a | b |\n|---|---|\n| 1 | 2 |",
      "| a | b |\n|---|---|\n| 1 | 2 |",
      "paragraph",
      0,
    ],
  ])("%j", (text, slice, kind, level) => {
    const state = stateOf(text);
    const block = findBlock(state);
    const covered = state.doc.sliceString(block.from, block.to);
    // List items start at their marker, so compare what follows it.
    expect(covered.endsWith(slice)).toBe(true);
    expect([block.kind, block.level]).toEqual([kind, level]);
  });

  it("uses the selection start when text is selected", () => {
    const block = findBlock(stateOf("# «Head\n\nbody»"));
    expect([block.kind, block.level]).toEqual(["heading", 1]);
  });
});

describe("turning a block into another", () => {
  const subtitle = { heading: 2 };
  it.each<[string, BlockTarget, string]>([
    ["- one|\n  two", subtitle, "## one two|"],
    ["## Hea|ding ##", "body", "Heading|"],
    ["# Ti|tle", { list: "ordered" }, "1. Title|"],
    ["> a|\n> b", { list: "task" }, "- [ ] a\n  b|"],
    ["```py\nx = 1|\ny = 2\n```", "body", "x = 1\ny = 2|"],
    ["1. on|e\n   two", { list: "bullets" }, "- one\n  two|"],
    ["- [x] do|ne", { heading: 3 }, "### done|"],
    ["lo|ng\nparagraph", { heading: 1 }, "# long paragraph|"],
    ["    indented| code", "body", "indented code|"],
  ])("%j to %j", (text, target, expected) => {
    expect(apply(text, (s, b) => turnInto(s, b, target))).toBe(expected);
  });
});

describe("inserting around, duplicating and deleting a block", () => {
  it.each([
    ["before", blockBefore, "a\n\n# He|ad\n\nb", "a\n\n|\n\n# Head\n\nb"],
    ["after, caret mid-heading", blockAfter, "# He|ad\nb", "# Head\n\n|\nb"],
    ["after an indented item", blockAfter, "- a\n  - b|", "- a\n  - b\n\n  |"],
    ["duplicate", duplicateBlock, "x\n\npa|ra\n\ny", "x\n\npara\n\n|para\n\ny"],
    ["delete with its break", deleteBlock, "a\n\nb|\n\nc", "a\n\n|c"],
    ["delete the last block", deleteBlock, "a\n\nb|", "a\n\n|"],
  ])("%s", (_name, action, text, expected) => {
    expect(apply(text, action)).toBe(expected);
  });
});
