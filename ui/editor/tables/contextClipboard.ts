/**
 * The clipboard items of the right-click menu on table cells: copying the
 * selection's text (and its HTML form for a grid selection), cutting it,
 * and pasting the clipboard into the cells the menu was opened on.
 */
import type { TableContext } from "./tableContext";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

/** Writes the selection; resolves false when there was nothing to write. */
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

/** Clears the cells only once the clipboard holds them: a refused write keeps them. */
export function cutCells(table: TableContext): void {
  write(table)
    .then((written) => {
      if (written) table.remove();
    })
    .catch(logFailure("Cut failed"));
}

/** The clipboard's HTML and plain text; plain text alone when the full read is refused. */
async function readClipboard(): Promise<{ html: string; text: string }> {
  let items: ClipboardItems;
  try {
    items = await navigator.clipboard.read();
  } catch {
    return { html: "", text: await navigator.clipboard.readText() };
  }
  const read = async (type: string) => {
    const item = items.find((candidate) => candidate.types.includes(type));
    return item ? (await item.getType(type)).text() : "";
  };
  return { html: await read("text/html"), text: await read("text/plain") };
}

export function pasteCells(table: TableContext): void {
  readClipboard()
    .then(({ html, text }) => {
      table.paste(html, text);
    })
    .catch(logFailure("Paste failed"));
}
