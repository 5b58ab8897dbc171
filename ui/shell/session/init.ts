/**
 * A window's start-up: the main window restores its tabs, settings and
 * split view from the session, then every window opens the launch path.
 * Nothing in a session file is trusted: entries that are not tab records
 * are skipped, and any shape still reaches the ready state.
 */
import { emptyInk, parseInk } from "../../ink";
import type { Settings } from "../../settings/defaults";
import { loadSettings } from "../../settings/record";
import {
  fileIdentity,
  pathExists,
  readText,
  takeLaunchPath,
} from "../host/bridge";
import { untitledTitle } from "../documents/fileNames";
import { applyProbe, probePath } from "../documents/identity";
import type { OpenOptions } from "../documents/opening";
import {
  createTab,
  isDirty,
  type CanvasDescription,
  type DocFormat,
  type TabRecord,
} from "../documents/tabRecord";
import { sessionInkKeeper } from "./inkKeeper";
import { loadSessionFile } from "./sessionFile";

export interface InitState {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
  readonly settings: Settings;
  readonly ready: boolean;
  openPaths(paths: readonly string[], options?: OpenOptions): Promise<void>;
}

export interface InitStore {
  get(): InitState;
  set(patch: Partial<InitState>): void;
}

const FORMATS: readonly DocFormat[] = [
  "md",
  "txt",
  "code",
  "canvas",
  "pdfbuild",
];
const PROBE_HOST = { pathExists, fileIdentity };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The canvas description's required fields; the canvas itself reads the rest forgivingly. */
function isCanvas(value: unknown): value is CanvasDescription {
  return (
    isRecord(value) &&
    typeof value.bg === "string" &&
    typeof value.pages === "number" &&
    Number.isInteger(value.pages) &&
    value.pages >= 0
  );
}

const revision = (value: unknown) =>
  typeof value === "number" && Number.isInteger(value) && value >= 0
    ? value
    : 0;

/** A tab record read from the session, or null when the entry is not one. */
export function sessionTab(value: unknown): TabRecord | null {
  if (!isRecord(value)) return null;
  const { id, path, title, content, savedContent, format } = value;
  if (
    typeof id !== "string" ||
    id === "" ||
    !(path === null || (typeof path === "string" && path !== "")) ||
    typeof title !== "string" ||
    typeof content !== "string" ||
    typeof savedContent !== "string" ||
    !FORMATS.includes(format as DocFormat)
  )
    return null;
  return {
    id,
    path,
    title,
    content,
    savedContent,
    inkRev: revision(value.inkRev),
    savedInkRev: revision(value.savedInkRev),
    format: format as DocFormat,
    sourceMode: value.sourceMode === true,
    ...(typeof value.lang === "string" && { lang: value.lang }),
    ...(typeof value.fileIdentity === "string" && {
      fileIdentity: value.fileIdentity,
    }),
    ...(value.missing === true && { missing: true }),
    ...(value.ink !== undefined && { ink: parseInk(value.ink) }),
    ...(isCanvas(value.canvas) && { canvas: value.canvas }),
    ...(value.inkLoadError === true && { inkLoadError: true }),
  };
}

/**
 * A canvas is read back from its PDF by the canvas importer, which this
 * build does not carry: such a tab is kept empty and marked unreadable, so
 * it can never be saved over its file.
 */
function unreadableCanvas(tab: TabRecord): TabRecord {
  console.error("Could not reload canvas", tab.path);
  return {
    ...tab,
    ink: emptyInk(),
    inkRev: 0,
    savedInkRev: 0,
    inkLoadError: true,
  };
}

/** The tab as it comes back, or null when it is dropped. */
async function restoreTab(saved: TabRecord): Promise<TabRecord | null> {
  if (saved.path === null) {
    return saved.ink ? sessionInkKeeper.restore(saved) : saved;
  }
  const probe = await probePath(PROBE_HOST, saved.path);
  if (!probe.exists && !isDirty(saved)) return null;
  let tab = saved.ink ? await sessionInkKeeper.restore(saved) : saved;
  if (tab.format === "canvas" && !tab.ink && probe.exists)
    tab = unreadableCanvas(tab);
  tab = applyProbe(tab, probe);
  if (tab.missing || isDirty(tab) || tab.format === "canvas") return tab;
  // A clean tab shows the file as it is now, edited elsewhere or not.
  try {
    const text = await readText(saved.path);
    return text === tab.content
      ? tab
      : { ...tab, content: text, savedContent: text };
  } catch (error) {
    console.error("Failed to open", saved.path, error);
    return tab;
  }
}

/** The saved split view when it is still valid for the restored tabs. */
export function restoredSplit(
  session: Record<string, unknown>,
  tabs: readonly TabRecord[],
  activeId: string,
): Pick<InitState, "panes" | "paneSizes"> | null {
  const panes = session.panes;
  if (!Array.isArray(panes) || panes.length < 2 || panes.length > 3)
    return null;
  const ids = new Set(tabs.map((tab) => tab.id));
  if (
    !panes.every((id) => typeof id === "string" && ids.has(id)) ||
    new Set(panes).size !== panes.length ||
    !panes.includes(activeId)
  )
    return null;
  const sizes = session.paneSizes;
  const sizesFit =
    Array.isArray(sizes) &&
    sizes.length === panes.length &&
    sizes.every((size) => typeof size === "number" && size > 0.1);
  return {
    panes: panes as string[],
    paneSizes: sizesFit ? (sizes as number[]) : [],
  };
}

async function restoreSession(
  store: InitStore,
  session: Record<string, unknown> | null,
): Promise<void> {
  const settings = loadSettings(session?.settings);
  const saved = Array.isArray(session?.tabs)
    ? session.tabs.flatMap((entry) => sessionTab(entry) ?? [])
    : [];
  const restored = (await Promise.all(saved.map(restoreTab))).filter(
    (tab): tab is TabRecord => tab !== null,
  );
  const first = restored[0];
  if (session === null || first === undefined) {
    const tab = createTab({ title: untitledTitle([]) });
    store.set({ settings, tabs: [tab], activeId: tab.id, ready: true });
    return;
  }
  const activeId = restored.some((tab) => tab.id === session.activeId)
    ? (session.activeId as string)
    : first.id;
  store.set({ settings, tabs: restored, activeId, ready: true });
  const split = restoredSplit(session, restored, activeId);
  if (split) store.set(split);
}

export async function initWindow(store: InitStore): Promise<void> {
  await restoreSession(store, await loadSessionFile());
  let launchPath: string | null = null;
  try {
    launchPath = await takeLaunchPath();
  } catch (error) {
    console.error("Failed to read launch path", error);
  }
  if (launchPath)
    await store.get().openPaths([launchPath], { showFailures: true });
}
