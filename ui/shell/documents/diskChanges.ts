/**
 * A tab whose file another program changed while the tab held unsaved
 * changes: the way out of that state. Reloading takes the file's text and
 * identity and drops the tab's changes; keeping them leaves the tab marked,
 * and its next save asks before writing over the file (see saving).
 */
import { askConfirm } from "../../controls/messages";
import { fileIdentity, readText } from "../host/bridge";
import { dropText } from "./pendingTexts";
import type { TabRecord } from "./tabRecord";

interface ReloadState {
  readonly tabs: readonly TabRecord[];
  readonly editorEpoch: number;
}

interface ReloadStore {
  get(): ReloadState;
  set(patch: Partial<ReloadState>): void;
}

/** Replaces the tab's texts with its file's; rejects with the host's error. */
export async function reloadFromDisk(
  store: ReloadStore,
  id: string,
): Promise<void> {
  const tab = store.get().tabs.find((open) => open.id === id);
  if (!tab || tab.path === null) return;
  const path = tab.path;
  const [text, identity] = await Promise.all([
    readText(path),
    fileIdentity(path).catch(() => null),
  ]);
  const { tabs, editorEpoch } = store.get();
  if (!tabs.some((open) => open.id === id && open.path === path)) return;
  dropText(id);
  store.set({
    tabs: tabs.map((open) => {
      if (open.id !== id) return open;
      const { changedOnDisk: _settled, fileIdentity: _old, ...rest } = open;
      return {
        ...rest,
        content: text,
        savedContent: text,
        missing: false,
        ...(identity !== null && { fileIdentity: identity }),
      };
    }),
    // The editors start again from the file's text.
    editorEpoch: editorEpoch + 1,
  });
}

/** Asks whether to take the file's text; resolves true for a reload. */
export function askToReload(tab: TabRecord): Promise<boolean> {
  return askConfirm({
    title: "File changed on disk",
    message: `${tab.path ?? tab.title} was changed by another program, and this tab has unsaved changes. Reload the file and discard them, or keep them: saving will then ask before replacing the file.`,
    kind: "warning",
    okLabel: "Reload from Disk",
    cancelLabel: "Keep Changes",
  });
}
