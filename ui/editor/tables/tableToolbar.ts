/** The floating toolbar of a table widget. */
import { iconSvg, type IconName } from "../../controls/icons";

export type TableTool =
  | "align-left"
  | "align-center"
  | "align-right"
  | "row-above"
  | "row-below"
  | "col-left"
  | "col-right"
  | "merge"
  | "unmerge"
  | "del-row"
  | "del-col"
  | "delete";

export type TableAction = TableTool | "dist-rows" | "dist-cols";

const GROUPS: readonly (readonly [TableTool, string][])[] = [
  [
    ["align-left", "Align left"],
    ["align-center", "Align center"],
    ["align-right", "Align right"],
  ],
  [
    ["row-above", "Insert row above"],
    ["row-below", "Insert row below"],
    ["col-left", "Insert column left"],
    ["col-right", "Insert column right"],
  ],
  [
    ["merge", "Merge cells"],
    ["unmerge", "Unmerge cells"],
  ],
  [
    ["del-row", "Delete row"],
    ["del-col", "Delete column"],
    ["delete", "Delete table"],
  ],
];

const DESTRUCTIVE = new Set<TableTool>(["del-row", "del-col", "delete"]);

export const toolIcon = (tool: TableTool): IconName =>
  tool === "delete" ? "delete" : (`table-${tool}` as IconName);

/** The toolbar; a press on a tool runs `run` at once, so the focus stays in the cell. */
export function tableToolbar(run: (tool: TableTool) => void): HTMLElement {
  const bar = document.createElement("div");
  bar.className = "qy-float-bar cm-table-toolbar";
  bar.setAttribute("role", "toolbar");
  bar.setAttribute("aria-label", "Table tools");
  GROUPS.forEach((group, i) => {
    if (i > 0) {
      const separator = document.createElement("span");
      separator.className = "qy-float-sep";
      bar.append(separator);
    }
    for (const [tool, label] of group) {
      const button = document.createElement("button");
      button.type = "button";
      button.tabIndex = -1;
      button.className = `qy-btn qy-btn-icon${DESTRUCTIVE.has(tool) ? " qy-destructive" : ""}`;
      button.dataset.tool = tool;
      button.title = label;
      button.setAttribute("aria-label", label);
      button.append(iconSvg(toolIcon(tool), 16));
      button.addEventListener("mousedown", (event) => {
        event.preventDefault();
        event.stopPropagation();
        if (event.button === 0 && !button.disabled) run(tool);
      });
      bar.append(button);
    }
  });
  return bar;
}

/** Enables Merge and Unmerge as the selection allows. */
export function updateToolbar(
  bar: HTMLElement,
  canMerge: boolean,
  canUnmerge: boolean,
) {
  const merge = bar.querySelector<HTMLButtonElement>('[data-tool="merge"]');
  const unmerge = bar.querySelector<HTMLButtonElement>('[data-tool="unmerge"]');
  if (merge) merge.disabled = !canMerge;
  if (unmerge) unmerge.disabled = !canUnmerge;
}
