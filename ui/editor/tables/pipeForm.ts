/** The GFM pipe form of a table: one line per row and a delimiter row after the header. */
import { tableOf, type Align, type TableModel } from "./tableModel";

const DELIMITER_CELL: Record<Align, string> = {
  left: "---",
  center: ":---:",
  right: "---:",
};

/** A cell as written in a pipe row: line feeds become spaces, `|` is escaped. */
function pipeCell(source: string): string {
  return source.replace(/\r?\n/g, " ").replace(/\|/g, "\\|").trim();
}

/** The line of row `r` in pipe form. */
export function pipeRowLine(t: TableModel, r: number): string {
  return `| ${t.rows[r]!.map(pipeCell).join(" | ")} |`;
}

export function pipeDelimiterLine(t: TableModel): string {
  return `|${t.aligns.map((a) => DELIMITER_CELL[a]).join("|")}|`;
}

/** Which line of the pipe form holds row `r`. */
export const pipeLineOfRow = (r: number) => (r === 0 ? 0 : r + 1);

/** The table as a GFM pipe table (spans and cell alignments are not expressed). */
export function writePipeTable(t: TableModel): string {
  const lines = t.rows.map((_, r) => pipeRowLine(t, r));
  lines.splice(1, 0, pipeDelimiterLine(t));
  return lines.join("\n");
}

/** The cells of one pipe row; `\|` is a pipe inside a cell. */
export function splitPipeRow(line: string): string[] {
  let text = line.trim();
  if (text.startsWith("|")) text = text.slice(1);
  if (text.endsWith("|") && !text.endsWith("\\|")) text = text.slice(0, -1);
  return text
    .split(/(?<!\\)\|/)
    .map((cell) => cell.trim().replace(/\\\|/g, "|"));
}

function delimiterAlign(cell: string): Align {
  const text = cell.trim();
  if (text.length > 1 && text.startsWith(":") && text.endsWith(":"))
    return "center";
  return text.endsWith(":") ? "right" : "left";
}

/** A pipe table from its lines (header, delimiter row, body rows), padded to a rectangle. */
export function readPipeTable(lines: readonly string[]): TableModel {
  const rows = lines
    .filter((_, i) => i !== 1)
    .map((line) => splitPipeRow(line));
  const aligns =
    lines.length > 1 ? splitPipeRow(lines[1]!).map(delimiterAlign) : [];
  return tableOf(rows, aligns);
}
