/**
 * The outline panel's rows: the outline tree flattened with the depth of
 * each heading, a key per heading for its collapsed state (its path of level
 * and text, numbered among equal siblings), and the rows hidden under
 * collapsed headings left out.
 */
import type { Heading, OutlineNode } from "../../editor/documentOutline";

export interface OutlineRow {
  readonly key: string;
  readonly heading: Heading;
  /** The heading's place in document order. */
  readonly index: number;
  readonly depth: number;
  readonly hasChildren: boolean;
}

/** Every row of `roots` in document order; the index counts headings from the start. */
export function outlineRows(roots: readonly OutlineNode[]): OutlineRow[] {
  const rows: OutlineRow[] = [];
  const walk = (
    nodes: readonly OutlineNode[],
    depth: number,
    parent: string,
  ) => {
    const seen = new Map<string, number>();
    for (const node of nodes) {
      const name = `${node.heading.level}:${node.heading.text}`;
      const repeat = seen.get(name) ?? 0;
      seen.set(name, repeat + 1);
      const key = `${parent}/${name}#${repeat}`;
      rows.push({
        key,
        heading: node.heading,
        index: rows.length,
        depth,
        hasChildren: node.children.length > 0,
      });
      walk(node.children, depth + 1, key);
    }
  };
  walk(roots, 0, "");
  return rows;
}

/** The rows not hidden under a collapsed heading. */
export function visibleRows(
  rows: readonly OutlineRow[],
  collapsed: ReadonlySet<string>,
): OutlineRow[] {
  const shown: OutlineRow[] = [];
  let hiddenBelow: number | null = null;
  for (const row of rows) {
    if (hiddenBelow !== null && row.depth > hiddenBelow) continue;
    hiddenBelow = null;
    shown.push(row);
    if (row.hasChildren && collapsed.has(row.key)) hiddenBelow = row.depth;
  }
  return shown;
}

/** Whether two outlines show the same rows (positions aside). */
export function sameRows(
  a: readonly OutlineRow[],
  b: readonly OutlineRow[],
): boolean {
  return a.length === b.length && a.every((row, i) => row.key === b[i]?.key);
}
