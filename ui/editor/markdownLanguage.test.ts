import { ensureSyntaxTree, LanguageDescription } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import { EditorState } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";
import { describe, expect, it } from "vitest";
import { markdownSupport } from "./markdownLanguage";

function nodeNames(doc: string): Set<string> {
  const state = EditorState.create({ doc, extensions: markdownSupport() });
  const names = new Set<string>();
  ensureSyntaxTree(state, state.doc.length, 5000)!.iterate({
    enter: (node) => void names.add(node.name),
  });
  return names;
}

describe("the Markdown grammar", () => {
  it("parses code in a fence with the grammar its info string names", async () => {
    await LanguageDescription.matchLanguageName(languages, "js")!.load();
    const state = EditorState.create({
      doc: "```js\nconst x = 1;\n```\n",
      extensions: markdownSupport(),
    });
    const tree = ensureSyntaxTree(state, state.doc.length, 5000)!;
    const path: string[] = [];
    for (
      let node: SyntaxNode | null = tree.resolveInner(8, 1);
      node;
      node = node.parent
    )
      path.push(node.name);
    expect(path).toEqual(
      expect.arrayContaining(["VariableDeclaration", "FencedCode"]),
    );
  });

  it("has no Setext headings and keeps GFM tables and strikethrough", () => {
    const names = nodeNames("Title\n---\n\n| a |\n| - |\n| 1 |\n\n~~gone~~\n");
    expect(names).not.toContain("SetextHeading2");
    expect(names).toContain("Table");
    expect(names).toContain("Strikethrough");
  });
});
