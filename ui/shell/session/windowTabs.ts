/**
 * The unsaved tabs of windows other than the main one. Only the main window
 * keeps a session, so a dirty tab dragged into another window would leave
 * it: each such window keeps its dirty tabs in a file of its own, named
 * after its label, until they are saved or discarded. The main window takes
 * them in at its next start and, once its own session holds them, empties
 * those files.
 */
import {
  appConfigDir,
  joinPath,
  listDir,
  openWindows,
  pathExists,
  readText,
  writeText,
} from "../host/bridge";
import { baseName } from "../host/paths";
import { isDirty, type TabRecord } from "../documents/tabRecord";
import { tabFromPayload, tabPayload } from "../tabs/tabPayload";

export const WINDOW_TABS_FOLDER = "session-windows";
/** Writes follow the last change after this long, as the session's do. */
const WRITE_DELAY_MS = 400;
/**
 * A tab that left for another window is let go only after this long, by
 * which time the window that took it has kept it itself.
 */
const LET_GO_DELAY_MS = 3000;

const fileNameOf = (label: string) =>
  `${label.replace(/[^A-Za-z0-9_-]/g, "_")}.json`;

async function windowTabsFile(label: string): Promise<string> {
  return joinPath(await appConfigDir(), WINDOW_TABS_FOLDER, fileNameOf(label));
}

/** The file's text for these tabs: the dirty ones, as they travel between windows. */
export function windowTabsText(tabs: readonly TabRecord[]): string {
  return `[${tabs.filter(isDirty).map(tabPayload).join(",")}]`;
}

export interface WindowTabsKeeper {
  /** Writes the current state now, after any write under way. */
  flush(): Promise<void>;
  stop(): void;
}

/**
 * Follows a window's store and rewrites its file when its dirty tabs
 * change; failures are only logged, and the next change tries again.
 */
export function keepWindowTabs(
  label: string,
  getTabs: () => readonly TabRecord[],
  subscribe: (listener: () => void) => () => void,
): WindowTabsKeeper {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let written = "[]";
  let queue: Promise<void> = Promise.resolve();

  const write = () => {
    queue = queue.then(async () => {
      const text = windowTabsText(getTabs());
      if (text === written) return;
      try {
        await writeText(await windowTabsFile(label), text);
        written = text;
      } catch (error) {
        console.error("Failed to keep unsaved tabs", error);
      }
    });
    return queue;
  };
  let lastTabs = getTabs();
  const unsubscribe = subscribe(() => {
    const tabs = getTabs();
    if (tabs === lastTabs) return;
    const open = new Set(tabs.map((tab) => tab.id));
    const lost = lastTabs.some((tab) => isDirty(tab) && !open.has(tab.id));
    lastTabs = tabs;
    clearTimeout(timer);
    timer = setTimeout(
      () => void write(),
      lost ? LET_GO_DELAY_MS : WRITE_DELAY_MS,
    );
  });
  return {
    flush() {
      clearTimeout(timer);
      return write();
    },
    stop() {
      clearTimeout(timer);
      unsubscribe();
    },
  };
}

/** A file of other windows' unsaved tabs, read at the main window's start. */
export interface KeptWindowTabs {
  readonly path: string;
  readonly tabs: readonly TabRecord[];
}

/**
 * The kept tabs of windows that are not open; unreadable files and entries
 * are skipped. A window still open (the main page loaded again while it
 * runs) holds its tabs itself and keeps its file.
 */
export async function readKeptWindowTabs(
  open: readonly string[] = [],
): Promise<KeptWindowTabs[]> {
  const folder = joinPath(await appConfigDir(), WINDOW_TABS_FOLDER);
  if (!(await pathExists(folder))) return [];
  const running = new Set(open.map(fileNameOf));
  const kept: KeptWindowTabs[] = [];
  for (const path of await listDir(folder)) {
    if (!path.endsWith(".json")) continue;
    if (running.has(baseName(path))) continue;
    try {
      const value: unknown = JSON.parse(await readText(path));
      const tabs = (Array.isArray(value) ? value : [])
        .map(tabFromPayload)
        .filter((tab): tab is TabRecord => tab !== null);
      kept.push({ path, tabs });
    } catch (error) {
      console.error(
        "Failed to read unsaved tabs of another window",
        path,
        error,
      );
    }
  }
  return kept;
}

/** Empties files whose tabs the main window's session now holds. */
export async function forgetKeptWindowTabs(
  kept: readonly KeptWindowTabs[],
): Promise<void> {
  for (const { path, tabs } of kept) {
    if (tabs.length === 0) continue;
    await writeText(path, "[]").catch((error: unknown) =>
      console.error("Failed to empty kept tabs", path, error),
    );
  }
}

let restored: KeptWindowTabs[] = [];

/**
 * Takes other windows' kept tabs into this (the main) window at start; the
 * files stay as they are until `forgetRestoredWindowTabs`.
 */
export async function restoreKeptWindowTabs(
  adopt: (tab: TabRecord) => void,
  openTabs: () => readonly TabRecord[],
): Promise<void> {
  try {
    const labels: unknown = await openWindows();
    const open = Array.isArray(labels)
      ? labels.filter((label) => label !== "main")
      : [];
    restored = await readKeptWindowTabs(open);
  } catch (error) {
    console.error("Failed to read unsaved tabs of other windows", error);
    restored = [];
  }
  // A tab moved on to this window just before the end is in both places.
  const here = (tab: TabRecord) =>
    openTabs().some(
      (open) =>
        open.path === tab.path &&
        open.title === tab.title &&
        open.content === tab.content,
    );
  for (const { tabs } of restored)
    for (const tab of tabs) if (!here(tab)) adopt(tab);
}

/** Called once the main window's session has been written with the restored tabs in it. */
export async function forgetRestoredWindowTabs(): Promise<void> {
  const done = restored;
  restored = [];
  await forgetKeptWindowTabs(done);
}
