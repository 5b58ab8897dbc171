/** Read-only queries for menus and toolbars: the format at the caret and whether its line is plain body text. */
import { syntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";

export interface FormatState {
  readonly bold: boolean;
  readonly italic: boolean;
  readonly strike: boolean;
  readonly code: boolean;
  readonly heading: number;
}

/** The format at the caret, from the syntax nodes enclosing the character left of it. */
export function formatAt(state: EditorState): FormatState {
  const format = {
    bold: false,
    italic: false,
    strike: false,
    code: false,
    heading: 0,
  };
  const pos = state.selection.main.head;
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1);
    node;
    node = node.parent
  ) {
    if (node.name === "StrongEmphasis") format.bold = true;
    else if (node.name === "Emphasis") format.italic = true;
    else if (node.name === "Strikethrough") format.strike = true;
    else if (node.name === "InlineCode" || node.name === "FencedCode")
      format.code = true;
    const level = /^ATXHeading(\d)$/.exec(node.name);
    if (level) format.heading = Number(level[1]);
  }
  return format;
}

const NOT_BODY = /^\s*(?:#{1,6}\s|(?:[-*+]|\d+[.)])\s|>|```|\||\$\$|---)/;

/** Whether the caret's line is a plain paragraph line (the "Body" menu entry is checked). */
export function isPlainParagraphLine(state: EditorState): boolean {
  const text = state.doc.lineAt(state.selection.main.head).text;
  return text.trim() !== "" && !NOT_BODY.test(text);
}
