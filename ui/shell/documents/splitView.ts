/**
 * The one normaliser every store change passes through, keeping the split
 * view valid whatever the change did to the tabs.
 */
import type { TabRecord } from "./tabRecord";

export interface SplitState {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
}

export function normaliseSplit<S extends SplitState>(
  before: SplitState,
  after: S,
): S {
  let { panes, paneSizes, activeId } = after;
  if (before.panes.length >= 2 || panes.length >= 2) {
    const open = new Set(after.tabs.map((tab) => tab.id));
    const kept = panes.filter((id) => open.has(id));
    if (kept.length !== panes.length) {
      paneSizes = [];
      if (activeId === null || !open.has(activeId)) {
        const oldIndex =
          before.activeId === null ? -1 : before.panes.indexOf(before.activeId);
        activeId = kept[oldIndex] ?? kept[kept.length - 1] ?? activeId;
      }
      panes = kept;
    }
    if (panes.length < 2) panes = [];
  }
  if (panes.length < 2) {
    panes = [];
    paneSizes = [];
  }
  if (
    panes === after.panes &&
    paneSizes === after.paneSizes &&
    activeId === after.activeId
  )
    return after;
  return { ...after, panes, paneSizes, activeId };
}
