/** The DOM of a table widget: selectors, cells and the size indicator. */
import type { InlineOptions } from "../inlineMarkdown";
import { renderCell } from "./cellSource";
import { headInThead } from "./htmlForm";
import {
  colCount,
  effectiveAlign,
  isCovered,
  spanAt,
  type TableModel,
} from "./tableModel";

export const cellKey = (r: number, c: number) => `${r},${c}`;

function selectorButton(
  title: string,
  text: string,
  kind: string,
): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "qy-btn qy-btn-icon cm-table-selector";
  button.dataset.select = kind;
  button.title = title;
  button.textContent = text;
  button.tabIndex = -1;
  return button;
}

/** One cell of row `r`, column `c`, showing `source` rendered. */
export function cellElement(
  t: TableModel,
  r: number,
  c: number,
  inline: InlineOptions = {},
): HTMLTableCellElement {
  const cell = document.createElement(r === 0 ? "th" : "td");
  const [rs, cs] = spanAt(t, r, c);
  cell.dataset.tableRow = String(r);
  cell.dataset.tableCol = String(c);
  if (rs > 1) cell.rowSpan = rs;
  if (cs > 1) cell.colSpan = cs;
  cell.style.textAlign = effectiveAlign(t, r, c);
  cell.contentEditable = "true";
  const width = t.cols[c] ?? 0;
  if (cs === 1 && width > 0) cell.style.width = `${width}px`;
  const height = t.heights[r] ?? 0;
  if (rs === 1 && height > 0) cell.style.height = `${height}px`;
  renderCell(cell, t.rows[r]![c]!, false, inline);
  return cell;
}

/** Row `r` with its selector and its cells, recorded in `cells`. */
export function rowElement(
  t: TableModel,
  r: number,
  cells: Map<string, HTMLElement>,
  inline: InlineOptions = {},
): HTMLTableRowElement {
  const row = document.createElement("tr");
  const selector = document.createElement("td");
  selector.className = "cm-table-selector-cell";
  const button = selectorButton(
    `Select row ${r + 1} (Shift to extend)`,
    String(r + 1),
    "row",
  );
  button.dataset.index = String(r);
  const height = t.heights[r] ?? 0;
  if (height > 0) selector.style.height = `${height}px`;
  selector.append(button);
  row.append(selector);
  for (let c = 0; c < colCount(t); c += 1) {
    if (isCovered(t, r, c)) continue;
    const cell = cellElement(t, r, c, inline);
    cells.set(cellKey(r, c), cell);
    row.append(cell);
  }
  return row;
}

/** The whole `table` element of `t`, its cells recorded in `cells`. */
export function tableElement(
  t: TableModel,
  cells: Map<string, HTMLElement>,
  inline: InlineOptions = {},
): HTMLTableElement {
  const table = document.createElement("table");
  table.className = "cm-table";
  const head = document.createElement("thead");
  const selectors = document.createElement("tr");
  selectors.className = "cm-table-selector-row";
  const corner = document.createElement("th");
  corner.className = "cm-table-selector-cell";
  corner.append(selectorButton("Select entire table", "▦", "all"));
  selectors.append(corner);
  for (let c = 0; c < colCount(t); c += 1) {
    const th = document.createElement("th");
    th.className = "cm-table-selector-cell";
    const button = selectorButton(
      `Select column ${c + 1} (Shift to extend)`,
      String(c + 1),
      "col",
    );
    button.dataset.index = String(c);
    const width = t.cols[c] ?? 0;
    if (width > 0) th.style.width = `${width}px`;
    th.append(button);
    selectors.append(th);
  }
  head.append(selectors);
  const body = document.createElement("tbody");
  t.rows.forEach((_, r) => {
    (r === 0 && headInThead(t) ? head : body).append(
      rowElement(t, r, cells, inline),
    );
  });
  table.append(head, body);
  return table;
}
