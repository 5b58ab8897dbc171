/**
 * Cell ranges on the clipboard: a rectangle copied as tab-separated text and
 * in HTML form, and grids pasted from HTML tables, pipe tables or
 * tab-separated text.
 */
import { growOverMerges, type GridRect } from "./gridRect";
import { readHtmlTable, writeHtmlTable } from "./htmlForm";
import { splitPipeRow } from "./pipeForm";
import {
  COVERED,
  colCount,
  frozen,
  hasMerges,
  isCovered,
  MAX_COLS,
  MAX_ROWS,
  mutableCopy,
  originOf,
  rowCount,
  SINGLE,
  spanAt,
  spansValid,
  tableOf,
  type MutableTable,
  type TableModel,
} from "./tableModel";

const BREAK = /<br\s*\/?>/gi;

/** The cells of `g` as tab-separated text; cell line breaks become spaces. */
export function gridText(t: TableModel, g: GridRect): string {
  const lines: string[] = [];
  for (let r = g.r1; r <= g.r2; r += 1)
    lines.push(
      t.rows[r]!.slice(g.c1, g.c2 + 1)
        .map((cell) => cell.replace(BREAK, " "))
        .join("\t"),
    );
  return lines.join("\n");
}

/** The part of `t` inside `g` as a table of its own. */
export function subTable(t: TableModel, rect: GridRect): TableModel {
  const g = growOverMerges(t, rect);
  const pick = <T>(rows: readonly (readonly T[])[]) =>
    rows.slice(g.r1, g.r2 + 1).map((row) => row.slice(g.c1, g.c2 + 1));
  return {
    rows: pick(t.rows),
    aligns: t.aligns.slice(g.c1, g.c2 + 1),
    cols: [],
    heights: [],
    spans: pick(t.spans),
    ...(t.cellAligns && { cellAligns: pick(t.cellAligns) }),
  };
}

/** The cells of `g` in the HTML form. */
export function gridHtml(t: TableModel, g: GridRect): string {
  return writeHtmlTable(subTable(t, g));
}

const PIPE_LINE = /^\s*\|.*\|\s*$/;
const DELIMITER_LINE = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;

/** The grid in pasted data, or null when the data is not a grid paste. */
export function pastedGrid(
  html: string,
  text: string,
  hasGridSelection: boolean,
): TableModel | null {
  if (/<table/i.test(html)) {
    const table = readHtmlTable(html, true);
    if (table) return table;
  }
  const lines = text.replace(/\r\n?/g, "\n").replace(/\n+$/, "").split("\n");
  if (lines.length === 1 && lines[0] === "") return null;
  const content = lines.filter(
    (line) => line.trim() !== "" && !/^\s*<!--.*-->\s*$/.test(line),
  );
  const pipeTable = lines.some(
    (line, i) =>
      PIPE_LINE.test(line) && DELIMITER_LINE.test(lines[i + 1] ?? ""),
  );
  if (
    pipeTable ||
    (content.length >= 2 && content.every((l) => PIPE_LINE.test(l)))
  )
    return tableOf(
      content.filter((line) => !DELIMITER_LINE.test(line)).map(splitPipeRow),
    );
  if (lines.length === 1 && !lines[0]!.includes("\t"))
    return hasGridSelection ? tableOf([[lines[0]!]]) : null;
  return tableOf(lines.map((line) => line.split("\t")));
}

/** Splits every merged area touching `g` into single cells. */
function splitTouching(t: TableModel, m: MutableTable, g: GridRect) {
  const origins = new Set<string>();
  for (let r = g.r1; r <= Math.min(g.r2, rowCount(t) - 1); r += 1)
    for (let c = g.c1; c <= Math.min(g.c2, colCount(t) - 1); c += 1) {
      const [or, oc] = originOf(t, r, c);
      origins.add(`${or},${oc}`);
    }
  for (const key of origins) {
    const [or, oc] = key.split(",").map(Number) as [number, number];
    const [rs, cs] = spanAt(t, or, oc);
    for (let i = or; i < or + rs; i += 1)
      for (let j = oc; j < oc + cs; j += 1) m.spans[i]![j] = SINGLE;
  }
}

export interface GridPaste {
  readonly table: TableModel;
  /** Where the data went; it becomes the grid selection. */
  readonly area: GridRect;
}

/**
 * `data` pasted with its top-left at (r, c), repeated to fill `selection`
 * when that is a multiple of its size; null past the size limits.
 */
export function pasteGrid(
  t: TableModel,
  data: TableModel,
  r: number,
  c: number,
  selection: GridRect | null,
): GridPaste | null {
  const dataRows = rowCount(data);
  const dataCols = colCount(data);
  let height = dataRows;
  let width = dataCols;
  if (selection && !hasMerges(data)) {
    const sh = selection.r2 - selection.r1 + 1;
    const sw = selection.c2 - selection.c1 + 1;
    if (sh % dataRows === 0 && sw % dataCols === 0) [height, width] = [sh, sw];
  }
  const area = { r1: r, c1: c, r2: r + height - 1, c2: c + width - 1 };
  if (area.r2 >= MAX_ROWS || area.c2 >= MAX_COLS) return null;
  const m = mutableCopy(t);
  splitTouching(t, m, area);
  while (m.aligns.length <= area.c2) {
    m.aligns.push("left");
    for (let i = 0; i < m.rows.length; i += 1) {
      m.rows[i]!.push("");
      m.spans[i]!.push(SINGLE);
      m.cellAligns[i]!.push(null);
    }
  }
  while (m.rows.length <= area.r2) {
    m.rows.push(m.aligns.map(() => ""));
    m.spans.push(m.aligns.map(() => SINGLE));
    m.cellAligns.push(m.aligns.map(() => null));
  }
  for (let i = 0; i < height; i += 1)
    for (let j = 0; j < width; j += 1) {
      const [dr, dc] = [i % dataRows, j % dataCols];
      m.rows[r + i]![c + j] = isCovered(data, dr, dc)
        ? ""
        : data.rows[dr]![dc]!;
      const [rs, cs] = spanAt(data, dr, dc);
      m.spans[r + i]![c + j] = rs === 0 ? COVERED : [rs, cs];
    }
  let table = frozen(m);
  if (!spansValid(table)) {
    const again = mutableCopy(table);
    for (let i = area.r1; i <= area.r2; i += 1)
      for (let j = area.c1; j <= area.c2; j += 1) again.spans[i]![j] = SINGLE;
    table = frozen(again);
  }
  return { table, area };
}
