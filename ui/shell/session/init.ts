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
  isMainWindow,
  pathExists,
  readText,
  takeLaunchPath,
} from "../host/bridge";
import { untitledTitle } from "../documents/fileNames";
import { applyProbe, probePath, type Probe } from "../documents/identity";
import type { OpenOptions } from "../documents/opening";
import {
  createTab,
  isDirty,
  type CanvasDescription,
  type DocFormat,
  type TabRecord,
} from "../documents/tabRecord";
import { sessionInkKeeper } from "./inkKeeper";
import { loadSessionFile, type LoadedSession } from "./sessionFile";
import { isSavedText, savedTextOf, type TabTexts } from "./tabTexts";
import { restoreKeptWindowTabs } from "./windowTabs";

export interface InitState {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
  readonly settings: Settings;
  readonly ready: boolean;
  openPaths(paths: readonly string[], options?: OpenOptions): Promise<void>;
  adoptTab(tab: TabRecord, index?: number): void;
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

/** Where a saved tab's texts are: in its entry (older sessions), in its texts file, or nowhere. */
type TextsSource =
  | { readonly kind: "inline"; readonly texts: TabTexts }
  | { readonly kind: "file"; readonly name: string }
  | { readonly kind: "none" };

export interface SavedTab {
  /** The record without its texts (both empty until restored). */
  readonly tab: TabRecord;
  readonly source: TextsSource;
}

const TEXTS_NAME = /^[A-Za-z0-9_-]+\.json$/;

const isRevision = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value >= 0;

/** Where the entry's texts are, or null when its texts fields are of the wrong kind. */
function textsSource(value: Record<string, unknown>): TextsSource | null {
  const { content, savedContent, texts } = value;
  if (content !== undefined || savedContent !== undefined) {
    if (typeof content !== "string" || typeof savedContent !== "string")
      return null;
    return {
      kind: "inline",
      texts: {
        content,
        saved: savedContent === content ? true : savedContent,
      },
    };
  }
  if (texts === undefined) return { kind: "none" };
  return typeof texts === "string" && TEXTS_NAME.test(texts)
    ? { kind: "file", name: texts }
    : null;
}

/** The optional fields of an entry that are present with a wrong kind. */
function wrongFields(value: Record<string, unknown>): string[] {
  const checks: [string, (field: unknown) => boolean][] = [
    ["inkRev", isRevision],
    ["savedInkRev", isRevision],
    ["sourceMode", (field) => typeof field === "boolean"],
    ["lang", (field) => typeof field === "string"],
    ["fileIdentity", (field) => typeof field === "string"],
    ["missing", (field) => typeof field === "boolean"],
    ["changedOnDisk", (field) => typeof field === "boolean"],
    ["canvas", isCanvas],
  ];
  return checks
    .filter(([key, valid]) => value[key] !== undefined && !valid(value[key]))
    .map(([key]) => key);
}

/**
 * A tab read from the session, or null when the entry is not one. `damaged`
 * hears of anything not taken as it stood: a rejected entry, or an optional
 * field of the wrong kind (which takes its default).
 */
export function sessionTab(
  value: unknown,
  damaged: () => void = () => {},
): SavedTab | null {
  if (!isRecord(value)) {
    damaged();
    return null;
  }
  const { id, path, title, format } = value;
  const source = textsSource(value);
  if (
    typeof id !== "string" ||
    id === "" ||
    !(path === null || (typeof path === "string" && path !== "")) ||
    typeof title !== "string" ||
    !FORMATS.includes(format as DocFormat) ||
    source === null
  ) {
    damaged();
    return null;
  }
  if (wrongFields(value).length > 0) damaged();
  const tab: TabRecord = {
    id,
    path,
    title,
    content: "",
    savedContent: "",
    inkRev: isRevision(value.inkRev) ? value.inkRev : 0,
    savedInkRev: isRevision(value.savedInkRev) ? value.savedInkRev : 0,
    format: format as DocFormat,
    sourceMode: value.sourceMode === true,
    ...(typeof value.lang === "string" && { lang: value.lang }),
    ...(typeof value.fileIdentity === "string" && {
      fileIdentity: value.fileIdentity,
    }),
    ...(value.missing === true && { missing: true }),
    ...(value.changedOnDisk === true && { changedOnDisk: true }),
    ...(value.ink !== undefined && { ink: parseInk(value.ink) }),
    ...(isCanvas(value.canvas) && { canvas: value.canvas }),
    ...(value.inkLoadError === true && { inkLoadError: true }),
  };
  return { tab, source };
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

async function restoreCanvas(tab: TabRecord, probe: Probe) {
  let restored = tab.ink ? await sessionInkKeeper.restore(tab) : tab;
  if (!restored.ink && probe.exists) restored = unreadableCanvas(restored);
  return applyProbe(restored, probe);
}

/** The tab bound to its file as it is now, whose text is `text`. */
function withFile(
  tab: TabRecord,
  probe: Probe,
  texts: TabTexts | null,
  text: string,
): TabRecord {
  const {
    fileIdentity: _old,
    changedOnDisk: _mark,
    missing: _missing,
    ...rest
  } = tab;
  const bound = {
    ...rest,
    missing: false,
    ...(probe.identity !== null && { fileIdentity: probe.identity }),
  };
  // A clean tab shows the file as it is now, edited or replaced elsewhere or not.
  if (texts === null || texts.saved === true)
    return { ...bound, content: text, savedContent: text };
  // Marked until the user settles it; a buffer that equals the file settles it too.
  const changed =
    (tab.changedOnDisk === true || !isSavedText(texts, text)) &&
    texts.content !== text;
  return {
    ...bound,
    content: texts.content,
    savedContent: text,
    ...(changed && { changedOnDisk: true }),
  };
}

/** The tab as it comes back, or null when it is dropped. */
async function restoreTab(
  saved: SavedTab,
  session: LoadedSession,
  damaged: () => void,
): Promise<TabRecord | null> {
  const { source } = saved;
  let texts: TabTexts | null = null;
  if (source.kind === "inline") texts = source.texts;
  if (source.kind === "file") {
    texts = await session.readTexts(source.name);
    if (texts === null) {
      damaged();
      // An untitled tab lost its texts with the file (kept aside); a tab with a file comes back clean.
      if (saved.tab.path === null) return null;
    }
  }
  const tab: TabRecord = {
    ...saved.tab,
    content: texts?.content ?? "",
    savedContent: texts ? (savedTextOf(texts) ?? "") : "",
  };
  if (tab.path === null) {
    return tab.ink ? sessionInkKeeper.restore(tab) : tab;
  }
  const probe = await probePath(PROBE_HOST, tab.path);
  const dirty = texts !== null && texts.saved !== true;
  if (!probe.exists) {
    if (!dirty && !isDirty(tab)) return null;
    return { ...tab, missing: true };
  }
  if (tab.format === "canvas") return restoreCanvas(tab, probe);
  try {
    return withFile(tab, probe, texts, await readText(tab.path));
  } catch (error) {
    console.error("Failed to open", tab.path, error);
    // Without its file's text a clean tab has nothing to show; an unsaved
    // one keeps its text and asks before it is saved over the file.
    if (!dirty) return null;
    return { ...applyProbe(tab, probe), changedOnDisk: true };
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
  session: LoadedSession | null,
): Promise<void> {
  const value = session?.value;
  let damaged = false;
  const damage = () => {
    damaged = true;
  };
  const settings = loadSettings(value?.settings, damage);
  if (value && (!Array.isArray(value.tabs) || !isRecord(value.settings)))
    damage();
  const entries: unknown[] = Array.isArray(value?.tabs) ? value.tabs : [];
  const saved: SavedTab[] = [];
  for (const entry of entries) {
    const tab = sessionTab(entry, damage);
    if (tab) saved.push(tab);
    else if (
      session &&
      isRecord(entry) &&
      typeof entry.texts === "string" &&
      TEXTS_NAME.test(entry.texts)
    )
      await session.keepTextsAside(entry.texts);
  }
  const restored = session
    ? (
        await Promise.all(saved.map((tab) => restoreTab(tab, session, damage)))
      ).filter((tab): tab is TabRecord => tab !== null)
    : [];
  // Before anything is written over it, a session not read as it stood is kept.
  if (session && damaged) await session.keepCopy();
  const first = restored[0];
  if (value === undefined || first === undefined) {
    const tab = createTab({ title: untitledTitle([]) });
    store.set({ settings, tabs: [tab], activeId: tab.id, ready: true });
    return;
  }
  const activeId = restored.some((tab) => tab.id === value.activeId)
    ? (value.activeId as string)
    : first.id;
  store.set({ settings, tabs: restored, activeId, ready: true });
  const split = restoredSplit(value, restored, activeId);
  if (split) store.set(split);
}

export async function initWindow(store: InitStore): Promise<void> {
  await restoreSession(store, await loadSessionFile());
  // Unsaved tabs that other windows kept when they last ran come home here.
  if (isMainWindow)
    await restoreKeptWindowTabs(
      (tab) => store.get().adoptTab(tab),
      () => store.get().tabs,
    );
  let launchPath: string | null = null;
  try {
    launchPath = await takeLaunchPath();
  } catch (error) {
    console.error("Failed to read launch path", error);
  }
  if (launchPath)
    await store.get().openPaths([launchPath], { showFailures: true });
}
