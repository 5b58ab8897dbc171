/**
 * What the editor's right-click menu can do in a table: taken when the menu
 * opens on a cell, it remembers the grid selection, the cell and the text
 * selected in it, and acts on them later only while the cell is still in
 * the note and the note is unchanged (opening the menu moves the focus,
 * which clears the selection).
 */
import { replaceSelection, type CellEdit } from "./cellFormat";
import { gridHtml, gridText } from "./gridClipboard";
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
  /** Cells are grid-selected, or text in the cell is. */
  readonly hasSelection: boolean;
  /** Whether the cell is still in the note and the note unchanged since the menu opened. */
  valid(): boolean;
  /** Runs a toolbar or distribute operation on the remembered selection, its top-left cell current. */
  tool(action: TableAction): void;
  /** The grid selection as tab-separated text, else the text selected in the cell. */
  text(): string;
  /** The grid selection in HTML form; null without one. */
  html(): string | null;
  /** Empties the selected cells, or removes the text selected in the cell. */
  remove(): void;
  /** Pastes clipboard data at the selection, or at the cell's remembered caret. */
  paste(html: string, text: string): void;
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
  const typed: CellEdit = table.cellSelection(hit.cell);
  const valid = () =>
    hit.cell.isConnected &&
    table.view.state.doc === doc &&
    table.stillInPlace();
  const remember = () => {
    table.current = current;
    table.setSelection(selection);
  };
  remember();
  return {
    canMerge: canMerge(selection),
    canUnmerge: canUnmerge(table.model, table.rect()),
    canDeleteRow: table.canDeleteRow(),
    canDeleteCol: table.canDeleteCol(),
    distRowsInSelection: selection !== null && selection.r2 > selection.r1,
    distColsInSelection: selection !== null && selection.c2 > selection.c1,
    hasSelection: selection !== null || typed.from !== typed.to,
    valid,
    tool(action) {
      if (!valid()) return;
      remember();
      table.run(action);
    },
    text: () =>
      selection
        ? gridText(table.model, selection)
        : typed.source.slice(typed.from, typed.to),
    html: () => (selection ? gridHtml(table.model, selection) : null),
    remove() {
      if (!valid()) return;
      // The menu's focus cleared the live selection; act on the remembered one.
      remember();
      if (selection) table.clearSelected();
      else if (typed.from !== typed.to)
        table.applyEdit(hit.cell, hit.r, hit.c, replaceSelection(typed, ""));
    },
    paste(html, text) {
      if (!valid() || (html === "" && text === "")) return;
      remember();
      table.pasteInto(hit, html, text, typed);
    },
  };
}
