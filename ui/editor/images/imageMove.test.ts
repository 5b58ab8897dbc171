import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { markdownSupport } from "../markdownLanguage";
import { imageAt } from "./imageCommands";
import { blockDrop, moveImage, type ImageDrop } from "./imageMove";
import { selectedImage } from "./imageSelection";

const IMG = "![i](x.png)";

function stateOf(doc: string): EditorState {
  const state = EditorState.create({
    doc,
    extensions: [markdownSupport(), selectedImage],
  });
  ensureSyntaxTree(state, doc.length, 5000);
  return state;
}

type Target = { inlineBefore: string } | { line: number; upperHalf: boolean };

function dropOf(state: EditorState, target: Target): ImageDrop {
  if ("inlineBefore" in target) {
    const text = state.doc.toString();
    return { kind: "inline", pos: text.lastIndexOf(target.inlineBefore) };
  }
  return blockDrop(state, target.line, target.upperHalf);
}

describe("moving a flat image", () => {
  it.each<[string, string, Target, boolean, string | null]>([
    [
      "a block image before a paragraph takes its blank line along",
      `${IMG}\n\nA\n\nB`,
      { line: 5, upperHalf: true },
      false,
      `A\n\n${IMG}\n\nB`,
    ],
    [
      "Alt copies instead",
      `${IMG}\n\nA\n\nB`,
      { line: 5, upperHalf: true },
      true,
      `${IMG}\n\nA\n\n${IMG}\n\nB`,
    ],
    [
      "after a quote line it joins the quote",
      `> q\n\n${IMG}`,
      { line: 1, upperHalf: false },
      false,
      `> q\n>\n> ${IMG}\n`,
    ],
    [
      "before a bullet it becomes an item",
      `- a\n- b\n\n${IMG}`,
      { line: 2, upperHalf: true },
      false,
      `- a\n- ${IMG}\n- b\n`,
    ],
    [
      "after a numbered item it becomes a numbered item",
      `3) a\n\n${IMG}`,
      { line: 1, upperHalf: false },
      false,
      `3) a\n1. ${IMG}\n`,
    ],
    [
      "a task item's box is not carried over",
      `- [ ] t\n\n${IMG}`,
      { line: 1, upperHalf: false },
      false,
      `- [ ] t\n\n${IMG}\n`,
    ],
    [
      "inside a fenced block it goes after the whole block",
      `${IMG}\n\n\`\`\`\ncode\n\`\`\`\nafter`,
      { line: 4, upperHalf: true },
      false,
      `\`\`\`\ncode\n\`\`\`\n\n${IMG}\nafter`,
    ],
    [
      "inside a table it goes after the whole table",
      `${IMG}\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nz`,
      { line: 3, upperHalf: true },
      true,
      `${IMG}\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n${IMG}\n\nz`,
    ],
    [
      "an inline image takes a space where the text has none",
      `see ${IMG} here and there`,
      { inlineBefore: "ere" },
      false,
      `see here and th ${IMG} ere`,
    ],
    [
      "an inline image between words keeps single spaces",
      `see ${IMG} here and there`,
      { inlineBefore: "there" },
      false,
      `see here and ${IMG} there`,
    ],
    [
      "a move onto its own place does nothing",
      `see ${IMG} here`,
      { inlineBefore: "here" },
      false,
      null,
    ],
  ])("%s", (_name, doc, target, copy, expected) => {
    const state = stateOf(doc);
    const image = imageAt(state, doc.indexOf("!["));
    if (!image) throw new Error("no image");
    const spec = moveImage(state, image, dropOf(state, target), copy);
    if (expected === null) {
      expect(spec).toBeNull();
      return;
    }
    const after = state.update(spec!).state;
    expect(after.doc.toString()).toBe(expected);
    // The image is selected where it landed.
    const from = after.field(selectedImage)!;
    expect(after.sliceDoc(from, from + IMG.length)).toBe(IMG);
  });
});
