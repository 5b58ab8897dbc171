/** Puts a slash item, or a picked table, in place of the typed `/query` as one undo step. */
import { snippet } from "@codemirror/autocomplete";
import { isolateHistory } from "@codemirror/commands";
import type { EditorView } from "@codemirror/view";
import { tableTemplate } from "../insertCommands";
import { slashReplacement, type SlashItem } from "./slashItems";

/** Inserts `template` as a snippet over `range`, its first field selected, kept apart in the history. */
export function insertTemplate(
  view: EditorView,
  range: { readonly from: number; readonly to: number },
  template: string,
  inline = false,
): void {
  const { from, to, text } = slashReplacement(
    view.state,
    range,
    template,
    inline,
  );
  view.dispatch({ annotations: isolateHistory.of("full") });
  snippet(text)(view, { label: "slash" }, from, to);
  view.dispatch({ annotations: isolateHistory.of("full") });
  view.focus();
}

export function insertSlashItem(
  view: EditorView,
  range: { readonly from: number; readonly to: number },
  item: SlashItem,
): void {
  if (item.template === null) return;
  insertTemplate(view, range, item.template, item.inline === true);
}

/** The table of the `table` command without its surrounding line breaks, braces kept literal. */
export function tableSnippet(rows: number, columns: number): string {
  return tableTemplate(rows, columns)
    .replace(/^\n|\n$/g, "")
    .replace(/[{}]/g, "\\$&");
}
