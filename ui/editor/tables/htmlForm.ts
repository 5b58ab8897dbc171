/**
 * The HTML form of a table: merged cells and cells' own alignments, which a
 * pipe table cannot express. Also the form of a copied cell range and of
 * tables in exported HTML. Pasted or stored HTML is parsed in an inert
 * document, so nothing in it loads or runs.
 */
import { cellMarkdown, cellToHtml } from "./cellHtml";
import {
  effectiveAlign,
  isCovered,
  MAX_COLS,
  MAX_ROWS,
  normaliseAligns,
  spanAt,
  type Align,
  type Span,
  type TableModel,
} from "./tableModel";

/** Whether row 0 goes in a `thead`: only when none of its cells spans rows. */
export const headInThead = (t: TableModel) =>
  !t.spans[0]?.some(([rs]) => rs > 1);

/** Turns a cell's source into the HTML inside its `td`. */
export type CellWriter = (source: string) => string;

/** The line of row `r` in HTML form (without indentation), cells written by `cell`. */
export function htmlRowLine(
  t: TableModel,
  r: number,
  cell: CellWriter = cellToHtml,
): string {
  const tag = r === 0 ? "th" : "td";
  let cells = "";
  t.rows[r]!.forEach((source, c) => {
    if (isCovered(t, r, c)) return;
    const [rs, cs] = spanAt(t, r, c);
    let attributes = "";
    if (rs > 1) attributes += ` rowspan="${rs}"`;
    if (cs > 1) attributes += ` colspan="${cs}"`;
    const align = effectiveAlign(t, r, c);
    if (align !== "left") attributes += ` style="text-align: ${align}"`;
    cells += `<${tag}${attributes}>${cell(source)}</${tag}>`;
  });
  return `<tr>${cells}</tr>`;
}

const ROW_INDENT = "    ";

/** Which line of the HTML form holds row `r`. */
export function htmlLineOfRow(t: TableModel, r: number): number {
  if (!headInThead(t)) return r + 2;
  return r === 0 ? 2 : r + 4;
}

/**
 * The table as an HTML `table` block, one row per line. Cells are written
 * by `cell`: the stored form's small HTML, or an exporter's own rendering.
 */
export function writeHtmlTable(
  t: TableModel,
  cell: CellWriter = cellToHtml,
): string {
  const rowLine = (r: number) => ROW_INDENT + htmlRowLine(t, r, cell);
  const lines = ["<table>"];
  const thead = headInThead(t);
  if (thead) lines.push("  <thead>", rowLine(0), "  </thead>");
  lines.push("  <tbody>");
  for (let r = thead ? 1 : 0; r < t.rows.length; r += 1) lines.push(rowLine(r));
  lines.push("  </tbody>", "</table>");
  return lines.join("\n");
}

function alignWord(value: string | null | undefined): Align | null {
  switch ((value ?? "").trim().toLowerCase()) {
    case "center":
    case "middle":
      return "center";
    case "right":
    case "end":
      return "right";
    case "left":
    case "start":
      return "left";
    default:
      return null;
  }
}

function ownAlign(el: Element): Align | null {
  const style = (el as HTMLElement).style?.textAlign;
  return alignWord(style) ?? alignWord(el.getAttribute("align"));
}

function cellAlign(cell: Element): Align | null {
  const own = ownAlign(cell);
  if (own) return own;
  const first = cell.querySelector(":scope > p, :scope > div");
  return first ? ownAlign(first) : null;
}

const clamp = (value: string | null, max: number) => {
  const n = Math.trunc(Number(value ?? 1));
  return Number.isFinite(n) ? Math.min(max, Math.max(1, n)) : 1;
};

/** The table's own rows and cells, leaving out nested tables and the widget's selectors. */
function ownRows(table: HTMLTableElement): Element[][] {
  return [...table.rows]
    .filter((row) => !row.classList.contains("cm-table-selector-row"))
    .map((row) =>
      [...row.cells].filter(
        (cell) => !cell.classList.contains("cm-table-selector-cell"),
      ),
    );
}

/**
 * The model of an HTML `table` element; null for an empty grid or one past
 * the size limits. The cells of a `pasted` table hold plain text (see `cellMarkdown`).
 */
export function readTableElement(
  table: HTMLTableElement,
  pasted = false,
): TableModel | null {
  const sourceRows = ownRows(table);
  if (sourceRows.length > MAX_ROWS) return null;
  const rowTotal = sourceRows.length;
  const texts: string[][] = [];
  const spans: (Span | undefined)[][] = [];
  const own: (Align | null)[][] = [];
  let width = 0;
  sourceRows.forEach((cells, r) => {
    let c = 0;
    for (const cell of cells) {
      while (spans[r]?.[c] !== undefined) c += 1;
      const rs = Math.min(
        clamp(cell.getAttribute("rowspan"), MAX_ROWS),
        rowTotal - r,
      );
      const cs = clamp(cell.getAttribute("colspan"), MAX_COLS);
      if (c + cs > MAX_COLS) {
        width = c + cs;
        return;
      }
      for (let i = r; i < r + rs; i += 1)
        for (let j = c; j < c + cs; j += 1) {
          (spans[i] ??= [])[j] = i === r && j === c ? [rs, cs] : [0, 0];
        }
      (texts[r] ??= [])[c] = cellMarkdown(cell, pasted);
      (own[r] ??= [])[c] = cellAlign(cell);
      c += cs;
      width = Math.max(width, c);
    }
  });
  if (rowTotal === 0 || width === 0 || width > MAX_COLS) return null;
  const rows = Array.from({ length: rowTotal }, (_, r) =>
    Array.from({ length: width }, (_, c) => texts[r]?.[c] ?? ""),
  );
  const cellSpans = rows.map((row, r) =>
    row.map((_, c) => spans[r]?.[c] ?? ([1, 1] as Span)),
  );
  const cellAligns = rows.map((row, r) =>
    row.map((_, c) => own[r]?.[c] ?? null),
  );
  // A cell without an alignment of its own is left-aligned: a column takes an
  // alignment only when all its cells carry it, so a table written with one
  // right-aligned cell reads back with just that cell right-aligned.
  const aligns = Array.from({ length: width }, (): Align => "left");
  return normaliseAligns({
    rows,
    aligns,
    cols: [],
    heights: [],
    spans: cellSpans,
    cellAligns,
  });
}

/** Parses `html` in an inert document; nothing in it loads or runs. */
export function inertDocument(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

/** The model of the first table in `html`; null when there is none or it cannot be read. */
export function readHtmlTable(html: string, pasted = false): TableModel | null {
  const table = inertDocument(html).querySelector("table");
  return table ? readTableElement(table, pasted) : null;
}
