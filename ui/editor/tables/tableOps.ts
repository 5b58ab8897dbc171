/**
 * Operations on the table model. Each takes a model and returns a new one,
 * or null when the operation is refused (it would delete the header, the
 * last row or column, break merged areas or pass the size limits).
 */
import { growOverMerges, type GridRect } from "./gridRect";
import {
  COVERED,
  colCount,
  effectiveAlign,
  frozen,
  isCovered,
  MAX_COLS,
  MAX_ROWS,
  mutableCopy,
  originOf,
  rowCount,
  SINGLE,
  spanAt,
  spansValid,
  type Align,
  type MutableTable,
  type Span,
  type TableModel,
} from "./tableModel";

/** Every non-covered cell of `g` takes `align` as its own. */
export function alignCells(
  t: TableModel,
  g: GridRect,
  align: Align,
): TableModel {
  const m = mutableCopy(t);
  for (let r = g.r1; r <= g.r2; r += 1)
    for (let c = g.c1; c <= g.c2; c += 1)
      if (!isCovered(t, r, c)) m.cellAligns[r]![c] = align;
  return frozen(m);
}

export const canMerge = (g: GridRect | null) =>
  g !== null && (g.r2 > g.r1 || g.c2 > g.c1);

/** Joins the texts of `g` into its top-left cell, which then spans the whole rectangle. */
export function mergeCells(t: TableModel, rect: GridRect): TableModel | null {
  if (!canMerge(rect)) return null;
  const g = growOverMerges(t, rect);
  const m = mutableCopy(t);
  const texts: string[] = [];
  const align = effectiveAlign(t, g.r1, g.c1);
  for (let r = g.r1; r <= g.r2; r += 1)
    for (let c = g.c1; c <= g.c2; c += 1) {
      const text = t.rows[r]![c]!.trim();
      if (!isCovered(t, r, c) && text !== "") texts.push(text);
      m.rows[r]![c] = "";
      m.spans[r]![c] = COVERED;
      m.cellAligns[r]![c] = null;
    }
  m.rows[g.r1]![g.c1] = texts.join("<br>");
  m.spans[g.r1]![g.c1] = [g.r2 - g.r1 + 1, g.c2 - g.c1 + 1];
  m.cellAligns[g.r1]![g.c1] = align === m.aligns[g.c1] ? null : align;
  return frozen(m);
}

/** Whether a merged area starts inside `g`. */
export function canUnmerge(t: TableModel, g: GridRect): boolean {
  for (let r = g.r1; r <= g.r2; r += 1)
    for (let c = g.c1; c <= g.c2; c += 1) {
      const [rs, cs] = spanAt(t, r, c);
      if (rs + cs > 2) return true;
    }
  return false;
}

function splitArea(t: TableModel, m: MutableTable, r: number, c: number) {
  const [rs, cs] = spanAt(t, r, c);
  const align = effectiveAlign(t, r, c);
  for (let i = r; i < r + rs; i += 1)
    for (let j = c; j < c + cs; j += 1) {
      m.spans[i]![j] = SINGLE;
      const had = t.cellAligns?.[i]?.[j] ?? null;
      m.cellAligns[i]![j] = align !== m.aligns[j] || had ? align : null;
    }
}

/** Splits every merged area whose top-left lies in `g` into single cells. */
export function unmergeCells(t: TableModel, g: GridRect): TableModel | null {
  if (!canUnmerge(t, g)) return null;
  const m = mutableCopy(t);
  for (let r = g.r1; r <= g.r2; r += 1)
    for (let c = g.c1; c <= g.c2; c += 1) {
      const [rs, cs] = spanAt(t, r, c);
      if (rs + cs > 2) splitArea(t, m, r, c);
    }
  return frozen(m);
}

/** An empty row at `at` (never above the header); areas it falls inside grow over it. */
export function insertRow(t: TableModel, at: number): TableModel | null {
  if (rowCount(t) >= MAX_ROWS) return null;
  const index = Math.max(1, Math.min(at, rowCount(t)));
  const m = mutableCopy(t);
  const cols = colCount(t);
  const spans: Span[] = [];
  for (let c = 0; c < cols; c += 1) {
    const [or, oc] = index < rowCount(t) ? originOf(t, index, c) : [index, c];
    if (or < index && index < rowCount(t)) {
      if (oc === c) {
        const [rs, cs] = spanAt(t, or, oc);
        m.spans[or]![oc] = [rs + 1, cs];
      }
      spans.push(COVERED);
    } else spans.push(SINGLE);
  }
  m.rows.splice(index, 0, Array<string>(cols).fill(""));
  m.spans.splice(index, 0, spans);
  m.cellAligns.splice(index, 0, Array<Align | null>(cols).fill(null));
  if (m.heights.length > index) m.heights.splice(index, 0, 0);
  return frozen(m);
}

/** An empty left-aligned column at `at`; areas it falls inside grow over it. */
export function insertColumn(t: TableModel, at: number): TableModel | null {
  if (colCount(t) >= MAX_COLS) return null;
  const index = Math.max(0, Math.min(at, colCount(t)));
  const m = mutableCopy(t);
  t.rows.forEach((_, r) => {
    let span = SINGLE;
    if (index > 0 && index < colCount(t)) {
      const [or, oc] = originOf(t, r, index);
      if (oc < index) {
        if (or === r) {
          const [rs, cs] = spanAt(t, or, oc);
          m.spans[or]![oc] = [rs, cs + 1];
        }
        span = COVERED;
      }
    }
    m.rows[r]!.splice(index, 0, "");
    m.spans[r]!.splice(index, 0, span);
    m.cellAligns[r]!.splice(index, 0, null);
  });
  m.aligns.splice(index, 0, "left");
  if (m.cols.length > index) m.cols.splice(index, 0, 0);
  return frozen(m);
}

export const canDeleteRow = (t: TableModel, r: number) =>
  r > 0 && rowCount(t) > 1;
export const canDeleteColumn = (t: TableModel) => colCount(t) > 1;

/** Removes row `r`; areas crossing it shrink, one starting in it moves its top-left down. */
export function deleteRow(t: TableModel, r: number): TableModel | null {
  if (!canDeleteRow(t, r) || r >= rowCount(t)) return null;
  const m = mutableCopy(t);
  for (let c = 0; c < colCount(t); c += 1) {
    const [or, oc] = originOf(t, r, c);
    if (oc !== c) continue;
    const [rs, cs] = spanAt(t, or, oc);
    if (rs <= 1) continue;
    if (or < r) m.spans[or]![oc] = [rs - 1, cs];
    else {
      m.rows[r + 1]![c] = t.rows[r]![c]!;
      m.spans[r + 1]![c] = [rs - 1, cs];
      m.cellAligns[r + 1]![c] = m.cellAligns[r]![c]!;
    }
  }
  m.rows.splice(r, 1);
  m.spans.splice(r, 1);
  m.cellAligns.splice(r, 1);
  if (m.heights.length > r) m.heights.splice(r, 1);
  return frozen(m);
}

/** Removes column `c`; likewise for areas, the moved top-left keeping the alignment it showed. */
export function deleteColumn(t: TableModel, c: number): TableModel | null {
  if (!canDeleteColumn(t) || c >= colCount(t)) return null;
  const m = mutableCopy(t);
  t.rows.forEach((_, r) => {
    const [or, oc] = originOf(t, r, c);
    if (or !== r) return;
    const [rs, cs] = spanAt(t, or, oc);
    if (cs <= 1) return;
    if (oc < c) m.spans[or]![oc] = [rs, cs - 1];
    else {
      m.rows[r]![c + 1] = t.rows[r]![c]!;
      m.spans[r]![c + 1] = [rs, cs - 1];
      const own = t.cellAligns?.[r]?.[c] ?? null;
      const columnAlign = t.aligns[c]!;
      m.cellAligns[r]![c + 1] =
        own ?? (columnAlign !== t.aligns[c + 1] ? columnAlign : null);
    }
  });
  m.rows.forEach((row) => row.splice(c, 1));
  m.spans.forEach((row) => row.splice(c, 1));
  m.cellAligns.forEach((row) => row.splice(c, 1));
  m.aligns.splice(c, 1);
  if (m.cols.length > c) m.cols.splice(c, 1);
  return frozen(m);
}

/** Clears the text of every cell of `g`. */
export function clearCells(t: TableModel, g: GridRect): TableModel {
  const m = mutableCopy(t);
  for (let r = g.r1; r <= g.r2; r += 1)
    for (let c = g.c1; c <= g.c2; c += 1) m.rows[r]![c] = "";
  return frozen(m);
}

const padded = (list: readonly number[], length: number) =>
  Array.from({ length }, (_, i) => list[i] ?? 0);

function moved<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item!);
  return out;
}

/** Row `from` moved to index `to` (body rows only); null when merged areas would break. */
export function moveRow(
  t: TableModel,
  from: number,
  to: number,
): TableModel | null {
  if (from < 1 || to < 1 || from >= rowCount(t) || to >= rowCount(t))
    return null;
  if (from === to) return t;
  const m = mutableCopy(t);
  m.rows = moved(m.rows, from, to);
  m.spans = moved(m.spans, from, to);
  m.cellAligns = moved(m.cellAligns, from, to);
  if (m.heights.length > 0)
    m.heights = moved(padded(m.heights, rowCount(t)), from, to);
  const next = frozen(m);
  return spansValid(next) ? next : null;
}

/** Column `from` moved to index `to`; null when merged areas would break. */
export function moveColumn(
  t: TableModel,
  from: number,
  to: number,
): TableModel | null {
  if (from < 0 || to < 0 || from >= colCount(t) || to >= colCount(t))
    return null;
  if (from === to) return t;
  const m = mutableCopy(t);
  m.rows = m.rows.map((row) => moved(row, from, to));
  m.spans = m.spans.map((row) => moved(row, from, to));
  m.cellAligns = m.cellAligns.map((row) => moved(row, from, to));
  m.aligns = moved(m.aligns, from, to);
  if (m.cols.length > 0) m.cols = moved(padded(m.cols, colCount(t)), from, to);
  const next = frozen(m);
  return spansValid(next) ? next : null;
}

/** Sets one column width (`kind` "cols") or row height ("heights"), lists extended as needed. */
export function setSize(
  t: TableModel,
  kind: "cols" | "heights",
  index: number,
  size: number,
): TableModel {
  const list = [...t[kind]];
  while (list.length <= index) list.push(0);
  list[index] = Math.round(size);
  return { ...t, [kind]: list };
}

/** Sets every size from `first` to `last` to `size`. */
export function setSizes(
  t: TableModel,
  kind: "cols" | "heights",
  first: number,
  last: number,
  size: number,
): TableModel {
  let next = t;
  for (let i = first; i <= last; i += 1) next = setSize(next, kind, i, size);
  return next;
}
