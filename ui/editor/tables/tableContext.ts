/**
 * What the editor's right-click menu can do in a table: taken when the menu
 * opens on a cell, it remembers the grid selection and the cell, and acts on
 * them later only while the cell is still in the note and the note is
 * unchanged (opening the menu moves the focus, which clears the selection).
 */
import type { GridRect } from "./gridRect";
import { canMerge, canUnmerge } from "./tableOps";
import type { TableAction } from "./tableToolbar";
import { tableViewOf } from "./tableView";

export interface TableContext {
  readonly canMerge: boolean;
  readonly canUnmerge: boolean;
  readonly canDeleteRow: boolean;
  readonly canDeleteCol: boolean;
  /** The grid selection spans several rows (columns): distributing covers just those. */
  readonly distRowsInSelection: boolean;
  readonly distColsInSelection: boolean;
  /** Whether the cell is still in the note and the note unchanged since the menu opened. */
  valid(): boolean;
  /** Runs a toolbar or distribute operation on the remembered selection, its top-left cell current. */
  tool(action: TableAction): void;
}

/** The table functions for the cell holding `element`; null outside a table cell. */
export function tableContextAt(element: Element): TableContext | null {
  const table = tableViewOf(element);
  const hit = table?.hitOf(element);
  if (!table || !hit) return null;
  const doc = table.view.state.doc;
  const selection: GridRect | null = table.selection;
  const current: [number, number] = selection
    ? [selection.r1, selection.c1]
    : [hit.r, hit.c];
  const valid = () =>
    hit.cell.isConnected &&
    table.view.state.doc === doc &&
    table.stillInPlace();
  const restore = () => {
    table.current = current;
    table.setSelection(selection);
  };
  restore();
  return {
    canMerge: canMerge(selection),
    canUnmerge: canUnmerge(table.model, table.rect()),
    canDeleteRow: table.canDeleteRow(),
    canDeleteCol: table.canDeleteCol(),
    distRowsInSelection: selection !== null && selection.r2 > selection.r1,
    distColsInSelection: selection !== null && selection.c2 > selection.c1,
    valid,
    tool(action) {
      if (!valid()) return;
      restore();
      table.run(action);
    },
  };
}
