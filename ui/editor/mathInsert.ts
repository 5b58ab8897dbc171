/**
 * Inserting a formula template from the math ribbon or palette: the
 * selection is replaced by the snippet, its first field selected, Tab and
 * Shift-Tab moving between fields, and the insertion is an undo step of its
 * own.
 */
import { snippet } from "@codemirror/autocomplete";
import { isolateHistory } from "@codemirror/commands";
import type { EditorView } from "@codemirror/view";

/** The template with a final field after it when it has none, so the caret ends after it. */
function withEndField(template: string): string {
  return /[#$]\{/.test(template) ? template : `${template}\${}`;
}

export function insertMathSnippet(view: EditorView, template: string): void {
  const { from, to } = view.state.selection.main;
  view.dispatch({ annotations: isolateHistory.of("full") });
  snippet(withEndField(template))(view, null, from, to);
  view.dispatch({ annotations: isolateHistory.of("full") });
}
