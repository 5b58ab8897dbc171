/** The table items of the editor's right-click menu, shown when it opens on a cell. */
import type { MenuItem } from "../../controls/Menu";
import type { TableContext } from "./tableContext";
import type { TableAction } from "./tableToolbar";

/** `guard` wraps each action so it runs only while the menu's editor and note are current. */
export function tableMenuItems(
  table: TableContext,
  guard: (action: () => void) => () => void,
): MenuItem[] {
  const item = (label: string, action: TableAction, disabled = false) => ({
    label,
    action: guard(() => table.tool(action)),
    disabled,
  });
  return [
    { sep: true },
    item("Insert row above", "row-above"),
    item("Insert row below", "row-below"),
    item("Insert column left", "col-left"),
    item("Insert column right", "col-right"),
    { sep: true },
    item("Delete row", "del-row", !table.canDeleteRow),
    item("Delete column", "del-col", !table.canDeleteCol),
    item("Delete table", "delete"),
    { sep: true },
    item("Merge cells", "merge", !table.canMerge),
    item("Split cell", "unmerge", !table.canUnmerge),
    item(
      table.distRowsInSelection
        ? "Distribute selected rows"
        : "Distribute all rows",
      "dist-rows",
    ),
    item(
      table.distColsInSelection
        ? "Distribute selected columns"
        : "Distribute all columns",
      "dist-cols",
    ),
  ];
}
