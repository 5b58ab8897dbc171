/**
 * Test helper: "# Title|" (`|` a caret, `«`…`»` a selection) to an editor
 * state and back, so each case reads as input and expected output.
 */
import {
  EditorSelection,
  EditorState,
  type Extension,
  type StateCommand,
} from "@codemirror/state";
import { markdownSupport } from "./markdownLanguage";

export function stateOf(
  text: string,
  extensions: Extension = markdownSupport(),
): EditorState {
  const caret = text.indexOf("|");
  const open = text.indexOf("«");
  const close = text.indexOf("»");
  let doc = text;
  let selection = EditorSelection.single(0);
  if (caret >= 0) {
    doc = text.slice(0, caret) + text.slice(caret + 1);
    selection = EditorSelection.single(caret);
  } else if (open >= 0 && close > open) {
    doc =
      text.slice(0, open) + text.slice(open + 1, close) + text.slice(close + 1);
    selection = EditorSelection.single(open, close - 1);
  } else throw new Error(`no caret or selection in ${text}`);
  return EditorState.create({ doc, selection, extensions });
}

/** The inverse of `stateOf` for the main selection range. */
export function textOf(state: EditorState): string {
  const { from, to } = state.selection.main;
  const doc = state.doc.toString();
  if (from === to) return doc.slice(0, from) + "|" + doc.slice(from);
  return doc.slice(0, from) + "«" + doc.slice(from, to) + "»" + doc.slice(to);
}

/** Runs a state command; the state after it (the same state when it declined). */
export function run(state: EditorState, command: StateCommand): EditorState {
  let next = state;
  command({ state, dispatch: (tr) => (next = tr.state) });
  return next;
}
