/**
 * Before a window that keeps no session closes: each dirty tab in turn gets
 * the "Save changes?" question of a closing tab. Save and Don't Save close
 * the tab; Cancel (or a failed or cancelled save) stops and keeps the window.
 */
import { isDirty, type TabRecord } from "../documents/tabRecord";

export interface SettleStore {
  getState(): {
    readonly tabs: readonly TabRecord[];
    readonly confirmCloseId: string | null;
    setActive(id: string): void;
    attemptCloseTab(id: string): void;
  };
  subscribe(listener: () => void): () => void;
}

function answered(store: SettleStore): Promise<void> {
  return new Promise((resolve) => {
    if (store.getState().confirmCloseId === null) return resolve();
    const stop = store.subscribe(() => {
      if (store.getState().confirmCloseId !== null) return;
      stop();
      resolve();
    });
  });
}

export async function settleUnsavedTabs(store: SettleStore): Promise<boolean> {
  for (;;) {
    const dirty = store.getState().tabs.find(isDirty);
    if (!dirty) return true;
    store.getState().setActive(dirty.id);
    store.getState().attemptCloseTab(dirty.id);
    await answered(store);
    const still = store.getState().tabs.find((tab) => tab.id === dirty.id);
    if (still && isDirty(still)) return false;
  }
}
