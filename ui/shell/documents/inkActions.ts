/**
 * The store's actions on a tab's ink: commit, undo, redo, jump, update items
 * and restack. Each replaces the tab record through the pure operations of
 * the ink module and answers whether anything changed; a tab without ink
 * starts from an empty history.
 */
import {
  commitInk,
  jumpInk,
  redoInk,
  restackInk,
  undoInk,
  updateInkItems,
  type InkChange,
  type ItemUpdate,
  type LastItemUpdate,
  type LayerDirection,
  type TabInk,
} from "../../ink/history";
import { emptyInk } from "../../ink/model";
import type { TabRecord } from "./tabRecord";

export interface InkActions {
  inkCommit(id: string, change: InkChange): boolean;
  inkUndo(id: string): boolean;
  inkRedo(id: string): boolean;
  inkJump(id: string, n: number): boolean;
  inkUpdateItems(id: string, update: ItemUpdate): boolean;
  inkRestack(
    id: string,
    ids: readonly string[],
    direction: LayerDirection,
  ): boolean;
}

interface InkStore {
  readonly tabs: readonly TabRecord[];
}

type InkTab = TabRecord & TabInk;

function withInk(tab: TabRecord): InkTab {
  return tab.ink ? (tab as InkTab) : { ...tab, ink: emptyInk() };
}

export function createInkActions(
  get: () => InkStore,
  set: (patch: { tabs: readonly TabRecord[] }) => void,
): InkActions {
  // The newest item update of each tab, so quick repeats merge into one step.
  const lastUpdates = new Map<string, LastItemUpdate | null>();

  /** Runs one operation on the tab; true when it produced a new record. */
  const step = (
    id: string,
    operation: (tab: InkTab) => { tab: InkTab } | null,
  ): boolean => {
    const tabs = get().tabs;
    const index = tabs.findIndex((tab) => tab.id === id);
    const current = tabs[index];
    if (!current) return false;
    const result = operation(withInk(current));
    if (!result) return false;
    set({ tabs: tabs.map((tab, i) => (i === index ? result.tab : tab)) });
    return true;
  };

  const forgetLastUpdate = (id: string) => lastUpdates.delete(id);

  return {
    inkCommit(id, change) {
      forgetLastUpdate(id);
      return step(id, (tab) => commitInk(tab, change));
    },
    inkUndo(id) {
      forgetLastUpdate(id);
      return step(id, undoInk);
    },
    inkRedo(id) {
      forgetLastUpdate(id);
      return step(id, redoInk);
    },
    inkJump(id, n) {
      forgetLastUpdate(id);
      return step(id, (tab) => jumpInk(tab, n));
    },
    inkUpdateItems(id, update) {
      return step(id, (tab) => {
        const result = updateInkItems(tab, update, lastUpdates.get(id) ?? null);
        if (result) lastUpdates.set(id, result.last);
        return result;
      });
    },
    inkRestack(id, ids, direction) {
      forgetLastUpdate(id);
      return step(id, (tab) => restackInk(tab, ids, direction));
    },
  };
}
