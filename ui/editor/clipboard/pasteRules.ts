/**
 * What a paste into a note becomes, rule by rule: an address over selected
 * text makes links, code copied from a code tab becomes a fenced block or
 * inline code, and inside a fenced block everything stays plain text.
 */
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import {
  EditorSelection,
  type EditorState,
  type TransactionSpec,
} from "@codemirror/state";
import { fencedCode, inlineCode } from "./codeSpans";
import type { CodeCopy } from "./lastCodeCopy";

function treeAt(state: EditorState, pos: number) {
  return ensureSyntaxTree(state, pos, 50) ?? syntaxTree(state);
}

function enclosing(state: EditorState, pos: number, name: string) {
  for (
    let node: ReturnType<ReturnType<typeof syntaxTree>["resolveInner"]> | null =
      treeAt(state, pos).resolveInner(pos, -1);
    node;
    node = node.parent
  )
    if (node.name === name) return node;
  return null;
}

/**
 * Whether `pos` is inside a fenced code block: after its opening fence line
 * starts and before its closing fence ends, or anywhere after an opening
 * fence that is never closed.
 */
export function insideFence(state: EditorState, pos: number): boolean {
  const node = enclosing(state, pos, "FencedCode");
  if (!node || pos <= node.from) return false;
  if (pos < node.to) return true;
  const open = state.doc.lineAt(node.from);
  const close = state.doc.lineAt(node.to);
  const closed =
    close.number > open.number && /^\s*(?:`{3,}|~{3,})\s*$/.test(close.text);
  return !closed;
}

export function insideTable(state: EditorState, pos: number): boolean {
  return enclosing(state, pos, "Table") !== null;
}

const ADDRESS = /^https?:\/\/\S+$/i;

/** Selected text as link text: brackets and backslashes escaped. */
function linkText(text: string): string {
  return text.replace(/[\\[\]]/g, "\\$&");
}

/**
 * A pasted web address over selected text: each selected range becomes a
 * link to it, each empty range receives the address; null when the paste
 * is no single address or nothing is selected.
 */
export function addressPaste(
  state: EditorState,
  pasted: string,
): TransactionSpec | null {
  const address = pasted.trim();
  if (!ADDRESS.test(address)) return null;
  if (state.selection.ranges.every((range) => range.empty)) return null;
  const target = address.replace(/\)/g, "%29");
  return {
    ...state.changeByRange((range) => {
      const insert = range.empty
        ? address
        : `[${linkText(state.sliceDoc(range.from, range.to))}](${target})`;
      return {
        changes: { from: range.from, to: range.to, insert },
        range: EditorSelection.cursor(range.from + insert.length),
      };
    }),
    userEvent: "input.paste",
    scrollIntoView: true,
  };
}

function normalised(text: string): string {
  return text.replace(/\r\n/g, "\n").replace(/\n+$/, "");
}

/** Lines without the leading white space common to the non-blank ones. */
function dedent(lines: string[]): string[] {
  const indents = lines
    .filter((line) => line.trim() !== "")
    .map((line) => /^[ \t]*/.exec(line)![0]);
  let common = indents[0] ?? "";
  for (const indent of indents)
    while (!indent.startsWith(common)) common = common.slice(0, -1);
  return lines.map((line) => line.slice(Math.min(common.length, line.length)));
}

/**
 * Code copied from a code tab, pasted into a note outside any fenced block:
 * one line becomes inline code, several a fenced block in its language.
 */
export function codePaste(
  state: EditorState,
  pasted: string,
  copy: CodeCopy | null,
): TransactionSpec | null {
  const text = normalised(pasted);
  if (!copy || text.trim() === "" || text !== normalised(copy.text))
    return null;
  const { main } = state.selection;
  if (insideFence(state, main.from)) return null;
  let insert: string;
  if (!text.includes("\n")) insert = inlineCode(text);
  else {
    const language = copy.language === "luau" ? "lua" : copy.language;
    const atLineStart = main.from === state.doc.lineAt(main.from).from;
    insert =
      (atLineStart ? "" : "\n") +
      fencedCode(dedent(text.split("\n")).join("\n"), language) +
      "\n";
  }
  return {
    ...state.replaceSelection(insert),
    userEvent: "input.paste",
    scrollIntoView: true,
  };
}

/** `text` in place of the selection: converted HTML, the paste inside code, Paste as Plain Text. */
export function plainPaste(state: EditorState, text: string): TransactionSpec {
  return {
    ...state.replaceSelection(text),
    userEvent: "input.paste",
    scrollIntoView: true,
  };
}
