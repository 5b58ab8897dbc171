/**
 * Session-ink files: the full unsaved ink of each canvas tab, kept in the
 * configuration folder so that it survives a restart even when the session
 * file carries only a compacted copy. The session writer calls `keep` on
 * every session save and `restore` for each restored tab at start-up.
 */
import {
  appConfigDir,
  joinPath,
  listDir,
  pathExists,
  readText,
  renameFile,
  writeText,
} from "../shell/host/bridge";
import { hasInk } from "./model";
import { parseInk } from "./parse";
import { serializeInkJson } from "./serialize";
import { commitSessionInk, removeInkSidecar } from "./sessionInkHost";
import type { InkHistory } from "./types";

export const SESSION_INK_FOLDER = "session-ink";
const SUFFIX = ".ink.json";

/** The fields of a tab record that session-ink files read. */
export interface SessionInkTab {
  readonly id: string;
  readonly path: string | null;
  readonly ink?: InkHistory | null;
  readonly inkRev?: number;
  readonly savedInkRev?: number;
}

/** Ink not yet in the tab's own file: the tab has no file, or its ink changed since the save. */
export function inkIsUnsaved(tab: SessionInkTab): boolean {
  return !tab.path || (tab.inkRev ?? 0) !== (tab.savedInkRev ?? 0);
}

/**
 * Highest revision accepted from a file: far beyond any real count of
 * changes, and far enough below 2^53 that adding one always changes it.
 */
export const MAX_INK_REV = 2 ** 50;

export function isInkRevision(value: unknown): value is number {
  return (
    typeof value === "number" &&
    Number.isInteger(value) &&
    value >= 0 &&
    value <= MAX_INK_REV
  );
}

const safeId = (tabId: string) => tabId.replace(/[^A-Za-z0-9_-]/g, "_");

export function sessionInkFileName(tabId: string): string {
  return `${safeId(tabId)}${SUFFIX}`;
}

/**
 * "tab_1.unreadable-20261214-011700.json": a damaged file kept for rescue,
 * under a name that neither restoring nor tidying ever reads.
 */
export function sessionInkAsideName(tabId: string, now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  const stamp =
    `${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}-` +
    `${pad(now.getHours())}${pad(now.getMinutes())}${pad(now.getSeconds())}`;
  return `${safeId(tabId)}.unreadable-${stamp}.json`;
}

export function sessionInkContent(ink: InkHistory, rev: number): string {
  return `{"rev":${rev},"ink":${serializeInkJson(ink)}}`;
}

const slashes = (path: string) => path.replace(/\\/g, "/");

async function folder(): Promise<string> {
  return joinPath(await appConfigDir(), SESSION_INK_FOLDER);
}

async function keepAside(tabId: string, path: string): Promise<void> {
  try {
    await renameFile(path, sessionInkAsideName(tabId, new Date()));
  } catch (error) {
    console.error("Could not move damaged session ink aside", error);
  }
}

export interface SessionInkKeeper {
  /** Writes changed unsaved ink and tidies stale files; runs one at a time. */
  keep(tabs: readonly SessionInkTab[]): Promise<void>;
  /** The tab with its ink taken from its session-ink file when that is newer. */
  restore<T extends SessionInkTab>(tab: T): Promise<T>;
}

export function createSessionInkKeeper(): SessionInkKeeper {
  /** The revision last written per tab id. */
  const written = new Map<string, number>();
  let queue: Promise<void> = Promise.resolve();

  async function run(tabs: readonly SessionInkTab[]): Promise<void> {
    const dir = await folder();
    const wanted = new Set<string>();
    for (const tab of tabs) {
      const rev = tab.inkRev ?? 0;
      if (!inkIsUnsaved(tab) || !tab.ink || !hasInk(tab.ink)) {
        written.delete(tab.id);
        continue;
      }
      const path = joinPath(dir, sessionInkFileName(tab.id));
      wanted.add(slashes(path));
      if (written.get(tab.id) === rev) continue;
      await writeText(`${path}.tmp`, sessionInkContent(tab.ink, rev));
      await commitSessionInk(path);
      written.set(tab.id, rev);
    }
    if (!(await pathExists(dir))) return;
    for (const entry of await listDir(dir)) {
      if (!entry.endsWith(SUFFIX) && !entry.endsWith(`${SUFFIX}.tmp`)) continue;
      if (!wanted.has(slashes(entry).replace(/\.tmp$/, "")))
        await removeInkSidecar(entry);
    }
  }

  function keep(tabs: readonly SessionInkTab[]): Promise<void> {
    const snapshot = [...tabs];
    queue = queue.then(() =>
      run(snapshot).catch((error: unknown) =>
        console.error("Could not keep ink for the next launch", error),
      ),
    );
    return queue;
  }

  async function restore<T extends SessionInkTab>(tab: T): Promise<T> {
    const path = joinPath(await folder(), sessionInkFileName(tab.id));
    try {
      const file: unknown = JSON.parse(await readText(path));
      const { rev, ink } =
        typeof file === "object" && file !== null
          ? (file as { rev?: unknown; ink?: unknown })
          : {};
      const unsaved = inkIsUnsaved(tab);
      if (unsaved && typeof rev === "number" && !isInkRevision(rev)) {
        // A revision no count of changes reaches: newer than the session, but damaged.
        await keepAside(tab.id, path);
        return tab;
      }
      if (
        unsaved &&
        isInkRevision(rev) &&
        rev >= (tab.inkRev ?? 0) &&
        ink !== undefined
      ) {
        written.set(tab.id, rev);
        // The file's revision wins, so the next keeping run cannot skip a needed write.
        return { ...tab, ink: parseInk(ink), inkRev: rev };
      }
    } catch {
      // Unreadable or missing: the session's own ink stays.
    }
    await removeInkSidecar(path).catch(() => undefined);
    return tab;
  }

  return { keep, restore };
}
