/**
 * The paste rules of a note, in order: inside a fenced block plain text;
 * an address over selected text; HTML converted to Markdown; code from a
 * code tab. Pastes into a table and pastes carrying image files are left to
 * the table and image handlers, everything else to the editor's own paste.
 */
import { Prec, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { htmlToMarkdown } from "./htmlToMarkdown";
import { lastCodeCopy } from "./lastCodeCopy";
import {
  addressPaste,
  codePaste,
  insideFence,
  insideTable,
  plainPaste,
} from "./pasteRules";

/** Whether the clipboard carries an image file; the image paste takes those. */
export function carriesImage(data: DataTransfer): boolean {
  return [...data.items].some(
    (item) => item.kind === "file" && item.type.startsWith("image/"),
  );
}

function handlePaste(event: ClipboardEvent, view: EditorView): boolean {
  const data = event.clipboardData;
  if (!data || carriesImage(data)) return false;
  const { state } = view;
  const at = state.selection.main.from;
  if (insideTable(state, at)) return false;
  const plain = data.getData("text/plain");
  let spec = insideFence(state, at) ? plainPaste(state, plain) : null;
  spec ??= addressPaste(state, plain);
  if (!spec) {
    const html = data.getData("text/html");
    const markdown = html ? htmlToMarkdown(html).trimEnd() : "";
    if (markdown !== "") spec = plainPaste(state, markdown);
  }
  spec ??= codePaste(state, plain, lastCodeCopy());
  if (!spec) return false;
  event.preventDefault();
  view.dispatch(spec);
  return true;
}

export function pasteRules(): Extension {
  return Prec.high(EditorView.domEventHandlers({ paste: handlePaste }));
}
