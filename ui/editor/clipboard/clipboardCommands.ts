/**
 * The clipboard commands of the editor: copy, cut, copy as Markdown or as
 * plain text, paste and paste as plain text. A write or read the webview
 * refuses does nothing: a refused cut keeps the text.
 */
import type { EditorView } from "@codemirror/view";
import { markdownToHtmlBody } from "../../export/htmlBody";
import { loadKatex } from "../katexLoader";
import { plainPaste } from "./pasteRules";
import { markdownToPlain } from "./plainText";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

function selectionOf(view: EditorView) {
  const { from, to } = view.state.selection.main;
  return { from, to, text: view.state.sliceDoc(from, to) };
}

/** Writes the selected text, as it is or as `convert` makes it; false when nothing is selected. */
function copyWith(convert: (text: string) => string) {
  return (view: EditorView): boolean => {
    const { text } = selectionOf(view);
    if (text === "") return false;
    navigator.clipboard
      .writeText(convert(text))
      .catch(logFailure("Copy failed"));
    return true;
  };
}

export const copyMarkdown = copyWith((text) => text);
export const copyPlain = copyWith(markdownToPlain);

/** Writes the selected text as HTML, as export converts it, with the Markdown as its plain text. */
export function copyHtml(view: EditorView): boolean {
  const { text } = selectionOf(view);
  if (text === "") return false;
  loadKatex()
    .then((katex) => {
      const html = markdownToHtmlBody(text, { katex });
      return navigator.clipboard.write([
        new ClipboardItem({
          "text/html": new Blob([html], { type: "text/html" }),
          "text/plain": new Blob([text], { type: "text/plain" }),
        }),
      ]);
    })
    .catch(logFailure("Copy as HTML failed"));
  return true;
}

/**
 * Writes the selected text, then removes it once the write succeeded and
 * only while the note still holds it; a refused write keeps the text.
 */
export function cut(view: EditorView): boolean {
  const { from, to, text } = selectionOf(view);
  if (text === "") return false;
  const doc = view.state.doc;
  navigator.clipboard
    .writeText(text)
    .then(() => {
      if (view.state.doc !== doc) return;
      view.dispatch({
        changes: { from, to },
        selection: { anchor: from },
        userEvent: "delete.cut",
        scrollIntoView: true,
      });
    })
    .catch(logFailure("Cut failed"));
  return true;
}

/** Puts the clipboard's plain text in place of the selection, as typed. */
export function pastePlain(view: EditorView): boolean {
  const doc = view.state.doc;
  navigator.clipboard
    .readText()
    .then((text) => {
      if (text === "" || view.state.doc !== doc) return;
      view.dispatch(plainPaste(view.state, text));
    })
    .catch(logFailure("Paste failed"));
  return true;
}

/**
 * Asks the webview to paste, so the editor's paste rules see everything
 * the clipboard holds; when that is refused, its items are read and handed
 * to the editor in a paste event of our own.
 */
export function paste(view: EditorView): boolean {
  view.focus();
  if (document.execCommand("paste")) return true;
  readClipboardItems()
    .then((data) => {
      if (data)
        view.contentDOM.dispatchEvent(
          new ClipboardEvent("paste", {
            clipboardData: data,
            bubbles: true,
            cancelable: true,
          }),
        );
    })
    .catch(logFailure("Paste failed"));
  return true;
}

/** The clipboard's items as transfer data: text types as strings, others as files named "pasted". */
async function readClipboardItems(): Promise<DataTransfer | null> {
  const items = await navigator.clipboard.read();
  const data = new DataTransfer();
  for (const item of items)
    for (const type of item.types) {
      const blob = await item.getType(type);
      if (type.startsWith("text/")) data.setData(type, await blob.text());
      else data.items.add(new File([blob], "pasted", { type }));
    }
  return data.types.length > 0 ? data : null;
}

/** Ctrl+Shift+C copies the Markdown as written, Ctrl+Shift+V pastes plain text. */
export const clipboardKeys = [
  { key: "Mod-Shift-c", run: copyMarkdown },
  { key: "Mod-Shift-v", run: pastePlain },
];
