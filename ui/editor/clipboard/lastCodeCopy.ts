/**
 * The text last copied or cut in a code tab and its language, so that the
 * same text pasted into a note becomes a fenced block or inline code.
 */
import type { EditorState, Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

export interface CodeCopy {
  readonly text: string;
  readonly language: string;
}

let last: CodeCopy | null = null;

export function lastCodeCopy(): CodeCopy | null {
  return last;
}

/** What a copy in `state` puts on the clipboard: the selections, or the lines holding a caret. */
export function copiedCode(state: EditorState): string {
  const ranges = state.selection.ranges;
  if (ranges.some((range) => !range.empty))
    return ranges
      .filter((range) => !range.empty)
      .map((range) => state.sliceDoc(range.from, range.to))
      .join("\n");
  const lines = new Set(
    ranges.map((range) => state.doc.lineAt(range.head).number),
  );
  return [...lines].map((n) => state.doc.line(n).text).join("\n");
}

function remember(view: EditorView): false {
  const { state } = view;
  const text = copiedCode(state);
  const head = state.selection.main.head;
  const language = state.languageDataAt<string>("qyCodeLang", head)[0] ?? "";
  last = text !== "" && language !== "" ? { text, language } : null;
  return false;
}

/** Remembers each copy and cut of a code editor; the editor still does the copying. */
export function codeCopyTracker(): Extension {
  return EditorView.domEventHandlers({
    copy: (_e, view) => remember(view),
    cut: (_e, view) => remember(view),
  });
}
