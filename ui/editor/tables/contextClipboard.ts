/**
 * Copying the cells a menu was opened on: the selection's text, and its
 * HTML form for a grid selection.
 */
import type { TableContext } from "./tableContext";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

function write(table: TableContext): Promise<boolean> {
  const text = table.text();
  if (text === "") return Promise.resolve(false);
  const html = table.html();
  const written =
    html === null
      ? navigator.clipboard.writeText(text)
      : navigator.clipboard.write([
          new ClipboardItem({
            "text/plain": new Blob([text], { type: "text/plain" }),
            "text/html": new Blob([html], { type: "text/html" }),
          }),
        ]);
  return written.then(() => true);
}

export function copyCells(table: TableContext): void {
  write(table).catch(logFailure("Copy failed"));
}

/** Copy as Markdown: the selection's text as plain text. */
export function copyCellsMarkdown(table: TableContext): void {
  const text = table.text();
  if (text !== "")
    navigator.clipboard.writeText(text).catch(logFailure("Copy failed"));
}
