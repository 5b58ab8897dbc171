import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import {
  HeadingReader,
  outlineHeadings,
  outlineTree,
  type OutlineNode,
} from "./documentOutline";
import { markdownSupport } from "./markdownLanguage";

function parsed(doc: string) {
  const state = EditorState.create({ doc, extensions: markdownSupport() });
  const tree = ensureSyntaxTree(state, doc.length, 5000);
  if (!tree) throw new Error("no syntax tree");
  return { doc: state.doc, tree };
}

function headingsOf(doc: string) {
  const { doc: text, tree } = parsed(doc);
  return outlineHeadings(text, tree);
}

const shape = (nodes: readonly OutlineNode[]): unknown[] =>
  nodes.map((node) =>
    node.children.length > 0
      ? [node.heading.text, shape(node.children)]
      : node.heading.text,
  );

describe("document outline", () => {
  it.each([
    ["plain", "# Title", "Title"],
    ["closing marks", "## Title ##", "Title"],
    ["emphasis and code", "# *Bold* `code` ~~x~~", "Bold code x"],
    ["links and images", "# [Link](https://a.b) ![pic](p.png)", "Link pic"],
    ["tags and escapes", "# <span>A</span> \\# \\[x\\]", "A # [x]"],
    ["empty", "#", ""],
  ])("cleans the text: %s", (_name, doc, text) => {
    expect(headingsOf(doc).map((heading) => heading.text)).toEqual([text]);
  });

  it("nests each heading under the nearest one of a lower level", () => {
    const doc =
      "# A\n### A1\n## A2\n#### A2a\n# B\n> ## B1\n\n```\n# not\n```\n";
    expect(shape(outlineTree(headingsOf(doc)))).toEqual([
      ["A", ["A1", ["A2", ["A2a"]]]],
      ["B", ["B1"]],
    ]);
  });

  it.each([
    ["--- fences", "---\ntitle: x\n# Inside\n---\n# After\n", ["After"]],
    ["a ... end", "---\n# Inside\n...\n# After\n", ["After"]],
    ["after a byte-order mark", "\uFEFF---\n# Inside\n---\n", []],
    ["not at the very start", "\n---\n# Kept\n---\n", ["Kept"]],
  ])("skips front matter: %s", (_name, doc, texts) => {
    expect(headingsOf(doc).map((heading) => heading.text)).toEqual(texts);
  });

  it("reads in slices what it reads at once, stopping at each deadline", () => {
    const doc = Array.from(
      { length: 600 },
      (_, i) =>
        `${"#".repeat((i % 3) + 1)} H${i}\n\n- item\n  ## in list ${i}\n\n> q\n`,
    ).join("\n");
    const { doc: text, tree } = parsed(doc);
    const reader = new HeadingReader(text, tree);
    let slices = 0;
    while (!reader.read(0)) slices += 1;
    expect(slices).toBeGreaterThan(1);
    expect(reader.headings).toEqual(outlineHeadings(text, tree));
    expect(reader.headings).toHaveLength(1200);
  });
});
