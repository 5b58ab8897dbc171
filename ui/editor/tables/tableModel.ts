/**
 * The table model: cell sources, column alignments, sizes and merged areas.
 * A model is a plain record; every operation returns a new one.
 */

export type Align = "left" | "center" | "right";

/** (row span, column span); (1, 1) an ordinary cell, (0, 0) a cell covered by a merged area. */
export type Span = readonly [number, number];

export interface TableModel {
  /** Cell sources in inline Markdown; row 0 is the header; a cell line break is `<br>`. */
  readonly rows: readonly (readonly string[])[];
  readonly aligns: readonly Align[];
  /** Column widths in px; 0 or missing is automatic. */
  readonly cols: readonly number[];
  /** Row heights in px; 0 or missing is automatic. */
  readonly heights: readonly number[];
  readonly spans: readonly (readonly Span[])[];
  /** A cell's own alignment where it differs from its column's. */
  readonly cellAligns?: readonly (readonly (Align | null)[])[];
}

export const MAX_ROWS = 1000;
export const MAX_COLS = 100;

export const SINGLE: Span = [1, 1];
export const COVERED: Span = [0, 0];

export const rowCount = (t: TableModel) => t.rows.length;
export const colCount = (t: TableModel) => t.rows[0]?.length ?? 0;

export const isCovered = (t: TableModel, r: number, c: number) =>
  (t.spans[r]?.[c]?.[0] ?? 1) === 0;

export function spanAt(t: TableModel, r: number, c: number): Span {
  return t.spans[r]?.[c] ?? SINGLE;
}

/** A model of `rows` (padded to a rectangle) with single cells and left alignment. */
export function tableOf(
  rows: readonly (readonly string[])[],
  aligns: readonly Align[] = [],
): TableModel {
  const width = Math.max(1, ...rows.map((row) => row.length));
  const grid = (rows.length ? rows : [[""]]).map((row) =>
    Array.from({ length: width }, (_, c) => row[c] ?? ""),
  );
  return {
    rows: grid,
    aligns: Array.from({ length: width }, (_, c) => aligns[c] ?? "left"),
    cols: [],
    heights: [],
    spans: grid.map((row) => row.map(() => SINGLE)),
  };
}

export function effectiveAlign(t: TableModel, r: number, c: number): Align {
  return t.cellAligns?.[r]?.[c] ?? t.aligns[c] ?? "left";
}

/** The top-left cell of the merged area covering (r, c), or (r, c) itself. */
export function originOf(
  t: TableModel,
  r: number,
  c: number,
): [number, number] {
  if (!isCovered(t, r, c)) return [r, c];
  for (let or = r; or >= 0; or -= 1)
    for (let oc = c; oc >= 0; oc -= 1) {
      const [rs, cs] = spanAt(t, or, oc);
      if (rs > 0 && or + rs > r && oc + cs > c) return [or, oc];
    }
  return [r, c];
}

/** Whether every merged area lies inside the table and every position is covered exactly once. */
export function spansValid(t: TableModel): boolean {
  const rows = rowCount(t);
  const cols = colCount(t);
  const seen = t.rows.map((row) => row.map(() => 0));
  for (let r = 0; r < rows; r += 1)
    for (let c = 0; c < cols; c += 1) {
      const [rs, cs] = spanAt(t, r, c);
      if (rs === 0 && cs === 0) continue;
      if (rs < 1 || cs < 1 || r + rs > rows || c + cs > cols) return false;
      for (let i = r; i < r + rs; i += 1)
        for (let j = c; j < c + cs; j += 1) {
          if (seen[i]![j]! > 0) return false;
          seen[i]![j] = 1;
          if ((i !== r || j !== c) && !isCovered(t, i, j)) return false;
        }
    }
  return seen.every((row) => row.every((n) => n === 1));
}

export function hasMerges(t: TableModel): boolean {
  return t.spans.some((row) => row.some(([rs, cs]) => rs !== 1 || cs !== 1));
}

/** Merged cells or a cell's own alignment need the HTML form; a plain grid is a pipe table. */
export function needsHtmlForm(t: TableModel): boolean {
  return (
    hasMerges(t) ||
    (t.cellAligns?.some((row) => row.some((a) => a !== null)) ?? false)
  );
}

/**
 * Columns whose cells all share one effective alignment take it as the
 * column's; a cell keeps its own only where it is not covered and differs.
 */
export function normaliseAligns(t: TableModel): TableModel {
  const cols = colCount(t);
  const aligns = [...t.aligns];
  for (let c = 0; c < cols; c += 1) {
    const seen = new Set<Align>();
    t.rows.forEach((_, r) => {
      if (!isCovered(t, r, c)) seen.add(effectiveAlign(t, r, c));
    });
    if (seen.size === 1) aligns[c] = [...seen][0]!;
  }
  let kept = false;
  const cellAligns = t.rows.map((row, r) =>
    row.map((_, c) => {
      const own = effectiveAlign(t, r, c);
      if (isCovered(t, r, c) || own === aligns[c]) return null;
      kept = true;
      return own;
    }),
  );
  const { cellAligns: _dropped, ...rest } = t;
  return kept ? { ...rest, aligns, cellAligns } : { ...rest, aligns };
}

/** A deep copy whose arrays can be changed in place by an operation before it is returned. */
export interface MutableTable {
  rows: string[][];
  aligns: Align[];
  cols: number[];
  heights: number[];
  spans: Span[][];
  cellAligns: (Align | null)[][];
}

export function mutableCopy(t: TableModel): MutableTable {
  return {
    rows: t.rows.map((row) => [...row]),
    aligns: [...t.aligns],
    cols: [...t.cols],
    heights: [...t.heights],
    spans: t.spans.map((row) => [...row]),
    cellAligns: t.rows.map((row, r) =>
      row.map((_, c) => t.cellAligns?.[r]?.[c] ?? null),
    ),
  };
}

/** The model of a mutable copy, with alignments normalised. */
export function frozen(m: MutableTable): TableModel {
  return normaliseAligns(m);
}
