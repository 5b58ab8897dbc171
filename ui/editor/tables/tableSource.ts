/**
 * A table's text in the note, pipe or HTML form plus the size comment, to
 * the model and back.
 */
import { readHtmlTable, writeHtmlTable } from "./htmlForm";
import { readPipeTable, writePipeTable } from "./pipeForm";
import {
  isSizeComment,
  readSizeComment,
  writeSizeComment,
} from "./sizeComment";
import {
  colCount,
  MAX_COLS,
  MAX_ROWS,
  needsHtmlForm,
  rowCount,
  type TableModel,
} from "./tableModel";

export const startsHtmlTable = (line: string) => /^ {0,3}<table/i.test(line);

/**
 * The model of a table's text; null when the widget cannot stand for it
 * (HTML it cannot read, or more rows or columns than a table may have), so
 * the text stays as it is.
 */
export function readTableSource(source: string): TableModel | null {
  const lines = source.split("\n").filter((line) => line.trim() !== "");
  let sizes = { cols: [] as number[], heights: [] as number[] };
  const last = lines[lines.length - 1];
  if (last !== undefined && isSizeComment(last)) {
    sizes = readSizeComment(last);
    lines.pop();
  }
  if (lines.length === 0) return null;
  const table = startsHtmlTable(lines[0]!)
    ? readHtmlTable(lines.join("\n"))
    : readPipeTable(lines);
  if (!table || rowCount(table) > MAX_ROWS || colCount(table) > MAX_COLS)
    return null;
  return { ...table, cols: sizes.cols, heights: sizes.heights };
}

/** The table without its size comment: the HTML form when it needs it, else a pipe table. */
export function writeTableBody(t: TableModel): string {
  return needsHtmlForm(t) ? writeHtmlTable(t) : writePipeTable(t);
}

/** The whole text of a table, with the size comment line when some size is set. */
export function writeTableSource(t: TableModel): string {
  const comment = writeSizeComment(t.cols, t.heights, colCount(t), rowCount(t));
  const body = writeTableBody(t);
  return comment ? `${body}\n${comment}` : body;
}
