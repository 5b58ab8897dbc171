/**
 * The commands of code editors, for the code ribbon and the Code menu. Each
 * acts on the active editor and focuses it.
 */
import {
  indentLess,
  indentMore,
  toggleComment as toggleLineComment,
} from "@codemirror/commands";
import {
  foldAll as foldAllRanges,
  unfoldAll as unfoldAllRanges,
} from "@codemirror/language";
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { activeEditor, runOnActiveEditor } from "./activeEditor";
import { GOTO_LINE_EVENT } from "./GoToLineDialog";
import { codeWrapOn, setCodeWrap } from "./codeWrap";

const TRAILING = /[ \t]+$/;

/** The removal of the spaces and tabs that end lines, as one transaction; null when there are none. */
export function trailingWhitespaceTrim(
  state: EditorState,
): TransactionSpec | null {
  const changes: { from: number; to: number }[] = [];
  for (let n = 1; n <= state.doc.lines; n += 1) {
    const line = state.doc.line(n);
    const trailing = TRAILING.exec(line.text);
    if (trailing)
      changes.push({ from: line.to - trailing[0].length, to: line.to });
  }
  return changes.length > 0 ? { changes, userEvent: "input.trim" } : null;
}

function trim(view: EditorView): boolean {
  const spec = trailingWhitespaceTrim(view.state);
  if (spec) view.dispatch(spec);
  return spec !== null;
}

export function toggleComment(): boolean {
  return runOnActiveEditor(toggleLineComment);
}

export function indent(): boolean {
  return runOnActiveEditor(indentMore);
}

export function outdent(): boolean {
  return runOnActiveEditor(indentLess);
}

export function foldAll(): boolean {
  return runOnActiveEditor(foldAllRanges);
}

export function unfoldAll(): boolean {
  return runOnActiveEditor(unfoldAllRanges);
}

export function trimWhitespace(): boolean {
  return runOnActiveEditor(trim);
}

export function gotoLine(): boolean {
  window.dispatchEvent(new Event(GOTO_LINE_EVENT));
  return true;
}

/** Flips word wrap for every code editor, remembers it and focuses the active editor. */
export function toggleWrap(): boolean {
  setCodeWrap(!codeWrapOn());
  activeEditor()?.focus();
  return true;
}
