/**
 * Opening files into the store. A file that is already open (by path, or by
 * identity through another path or a link) only activates its tab and reads
 * nothing; each path fails alone. Opens run one at a time in the order they
 * were asked for.
 */
import { messageText, showError } from "../../controls/messages";
import { baseName } from "../host/paths";
import {
  fileIdentity,
  listDir,
  openFolderDialog,
  pathExists,
  readText,
} from "../host/bridge";
import { extensionOf, formatByName, isNoteFile, pathsEqual } from "./fileNames";
import { applyProbe, probePath, sameIdentity, type Probe } from "./identity";
import { createTab, type TabRecord } from "./tabRecord";
import { loadWorkspace } from "../../editor/wikilinks/workspace";
import { pdfTab } from "../../pdf/open/openPdfTab";

export interface OpenOptions {
  /**
   * Shows each failure in an error dialog as well as in the console: for the
   * files the user asked for (from the Open dialog, a drop, a launch), where
   * nothing else would tell why no tab appeared.
   */
  readonly showFailures?: boolean;
}

/** The part of the store that opening reads and changes. */
interface OpenerState {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  addRecent(path: string): void;
  openPaths(paths: readonly string[], options?: OpenOptions): Promise<void>;
}

interface Store {
  get(): OpenerState;
  set(patch: Partial<Pick<OpenerState, "tabs" | "activeId">>): void;
}

/** Probes in flight at once: enough to hide the channel's latency, few enough not to flood the host. */
const PROBE_CONCURRENCY = 8;

async function mapBounded<T, R>(
  items: readonly T[],
  limit: number,
  work: (item: T) => Promise<R>,
): Promise<R[]> {
  const results: R[] = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index] as T);
    }
  };
  await Promise.all(
    Array.from({ length: Math.min(limit, items.length) }, worker),
  );
  return results;
}

const PROBE_HOST = { pathExists, fileIdentity };

/** Brings every open tab with a path up to date with its file, probing each once. */
async function reprobeOpenTabs(store: Store): Promise<void> {
  const withPath = store.get().tabs.filter((tab) => tab.path !== null);
  if (withPath.length === 0) return;
  const probes = await mapBounded(withPath, PROBE_CONCURRENCY, (tab) =>
    probePath(PROBE_HOST, tab.path ?? ""),
  );
  const byId = new Map<string, Probe>(
    withPath.map((tab, index) => [tab.id, probes[index] as Probe]),
  );
  const tabs = store.get().tabs.map((tab) => {
    const probe = byId.get(tab.id);
    return probe && tab.path !== null ? applyProbe(tab, probe) : tab;
  });
  store.set({ tabs });
}

function findOpen(
  tabs: readonly TabRecord[],
  path: string,
  identity: string | null,
): TabRecord | undefined {
  return tabs.find(
    (tab) =>
      (tab.path !== null &&
        tab.missing !== true &&
        pathsEqual(tab.path, path)) ||
      sameIdentity(tab.fileIdentity, identity),
  );
}

function withIdentity(identity: string | null): Partial<TabRecord> {
  return identity === null ? {} : { fileIdentity: identity };
}

/** Opens one path; resolves with the id of the tab that shows it. */
async function openOne(
  store: Store,
  path: string,
  identity: string | null,
): Promise<string> {
  const title = baseName(path);
  const found = findOpen(store.get().tabs, path, identity);
  // An open file reached again (through a link, too) keeps its tab as it is;
  // only a tab that lost its file is bound to the path it is found at.
  if (found && found.path !== null && found.missing !== true) {
    store.get().addRecent(found.path);
    return found.id;
  }
  if (found) {
    const tabs = store.get().tabs.map((tab) => {
      if (tab.id !== found.id) return tab;
      const { fileIdentity: _stale, changedOnDisk: _mark, ...rest } = tab;
      const byName =
        tab.format === "canvas" || tab.format === "pdfbuild"
          ? {}
          : formatByName(title);
      return {
        ...rest,
        ...byName,
        path,
        title,
        missing: false,
        ...withIdentity(identity),
      };
    });
    store.set({ tabs });
    store.get().addRecent(path);
    return found.id;
  }
  const ext = extensionOf(title);
  if (ext === "pdf") {
    const tab = await pdfTab(path, title, withIdentity(identity));
    store.set({ tabs: [...store.get().tabs, tab] });
    store.get().addRecent(path);
    return tab.id;
  }
  if (ext === "html" || ext === "htm")
    throw new Error("Importing HTML is not available yet");

  const text = await readText(path);
  const tab = createTab({
    path,
    title,
    content: text,
    ...formatByName(title),
    ...withIdentity(identity),
  });
  store.set({ tabs: [...store.get().tabs, tab] });
  store.get().addRecent(path);
  return tab.id;
}

// The open running now, or the last one: each starts after it, so files
// handed over in a burst appear in the order they came, and a file asked for
// twice at once gets one tab.
let opening: Promise<void> = Promise.resolve();

/**
 * Opens the paths in order, after any open still running; the last tab
 * opened or found becomes active.
 */
export function openDocuments(
  store: Store,
  paths: readonly string[],
  options: OpenOptions = {},
): Promise<void> {
  const run = opening.then(() => openInOrder(store, paths, options));
  opening = run.catch(() => undefined);
  return run;
}

/**
 * The open tabs are probed once per call rather than once per path, and the
 * identities of the paths are asked for in parallel, so a large batch costs
 * about two host commands per file.
 */
async function openInOrder(
  store: Store,
  paths: readonly string[],
  options: OpenOptions,
): Promise<void> {
  const wanted = paths.filter(
    (path) => typeof path === "string" && path !== "",
  );
  if (wanted.length === 0) return;
  const identities = await mapBounded(wanted, PROBE_CONCURRENCY, (path) =>
    fileIdentity(path).catch(() => null),
  );
  await reprobeOpenTabs(store);
  let lastId: string | null = null;
  for (const [index, path] of wanted.entries()) {
    try {
      lastId = await openOne(store, path, identities[index] ?? null);
    } catch (error) {
      console.error("Failed to open", path, messageText(error));
      if (options.showFailures)
        void showError(
          extensionOf(path) === "pdf" ? "Cannot open PDF" : "Could not open",
          error,
        );
    }
  }
  if (lastId !== null && store.get().tabs.some((tab) => tab.id === lastId))
    store.set({ activeId: lastId });
}

/** Opens the Markdown and text files of a folder the user picks. */
export async function openFolderDocuments(store: Store): Promise<void> {
  try {
    const folder = await openFolderDialog();
    if (folder === null) return;
    void loadWorkspace(folder);
    const entries = await listDir(folder);
    await store
      .get()
      .openPaths(entries.filter((entry) => isNoteFile(baseName(entry))));
  } catch (error) {
    console.error("Failed to open folder", messageText(error));
  }
}
