/**
 * The workspace: a folder whose documents are loaded so that a bare page name
 * finds a document anywhere in it, and the cache of which other paths exist.
 * Listeners are told whenever either changes, so links can be drawn again.
 */
import { messageText } from "../../controls/messages";
import { findDocs, pathExists, readText } from "../../shell/host/bridge";
import {
  fileNameOf,
  folderOf,
  hasDocExtension,
  pageName,
  pathKey,
  slashes,
} from "./wikilinkPaths";

export interface WorkspaceFile {
  readonly path: string;
  readonly name: string;
  readonly content: string;
  /** Size and modification time as the folder search saw them; a later load re-reads only changed files. */
  readonly stamp: string;
}

export interface WorkspaceState {
  readonly folder: string | null;
  readonly files: readonly WorkspaceFile[];
  readonly error: string;
  readonly loading: boolean;
  /** Increased whenever what exists changes. */
  readonly version: number;
}

/** The documents of one load, by page name (in path order) and by path key. */
interface FileIndex {
  readonly pages: ReadonlyMap<string, readonly WorkspaceFile[]>;
  readonly keys: ReadonlySet<string>;
}

/** At most this many documents are loaded from a folder. */
const FOLDER_LIMIT = 2000;
const READ_CONCURRENCY = 8;
const EXISTENCE_LIMIT = 5000;

let state: WorkspaceState = {
  folder: null,
  files: [],
  error: "",
  loading: false,
  version: 0,
};
let index: FileIndex = { pages: new Map(), keys: new Set() };
const listeners = new Set<() => void>();
let loadRun = 0;
const loadedHooks = new Set<(files: readonly WorkspaceFile[]) => void>();

function update(patch: Partial<WorkspaceState>) {
  state = { ...state, ...patch };
  for (const listener of [...listeners]) listener();
}

function bump() {
  update({ version: state.version + 1 });
}

let bumpQueued = false;

/** Many answers arriving together redraw the links once. */
function queueBump() {
  if (bumpQueued) return;
  bumpQueued = true;
  setTimeout(() => {
    bumpQueued = false;
    bump();
  });
}

export function workspace(): WorkspaceState {
  return state;
}

export function subscribeWorkspace(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Runs `hook` after every successful load with the loaded files. */
export function onWorkspaceLoaded(
  hook: (files: readonly WorkspaceFile[]) => void,
): () => void {
  loadedHooks.add(hook);
  return () => void loadedHooks.delete(hook);
}

function indexFiles(files: readonly WorkspaceFile[]): FileIndex {
  const pages = new Map<string, WorkspaceFile[]>();
  const keys = new Set<string>();
  for (const file of [...files].sort((a, b) => (a.path < b.path ? -1 : 1))) {
    keys.add(pathKey(file.path));
    const name = pageName(file.name);
    const list = pages.get(name);
    if (list) list.push(file);
    else pages.set(name, [file]);
  }
  return { pages, keys };
}

export function isWorkspaceFile(path: string): boolean {
  return index.keys.has(pathKey(path));
}

/**
 * The workspace document a bare page name means: the one in `base`, else one
 * directly in the workspace folder, else the first by path.
 */
export function pageMatch(
  target: string,
  base: string | null,
  files: FileIndex = index,
  root: string | null = state.folder,
): WorkspaceFile | null {
  const matches = files.pages.get(pageName(target));
  if (!matches || matches.length === 0) return null;
  const inFolder = (folder: string | null) =>
    folder === null
      ? undefined
      : matches.find(
          (file) => pathKey(folderOf(file.path)) === pathKey(folder),
        );
  return inFolder(base) ?? inFolder(root) ?? matches[0] ?? null;
}

/** The same lookup over another set of files (the rename update resolves against a changed set). */
export function pageMatchIn(
  files: readonly Pick<WorkspaceFile, "path" | "name">[],
  root: string | null = state.folder,
): (target: string, base: string | null) => string | null {
  const own = indexFiles(files as readonly WorkspaceFile[]);
  return (target, base) => pageMatch(target, base, own, root)?.path ?? null;
}

/**
 * Documents read for the current folder, by path, kept across loads: a reload
 * that starts while another is still reading (a tab switch, the window
 * regaining the focus) carries on from what was read instead of starting over,
 * so loads that keep being restarted still finish.
 */
let readCache: { folder: string; files: Map<string, WorkspaceFile> } = {
  folder: "",
  files: new Map(),
};

function cacheFor(folder: string): Map<string, WorkspaceFile> {
  if (pathKey(readCache.folder) !== pathKey(folder))
    readCache = {
      folder,
      files: new Map(
        state.folder !== null && pathKey(state.folder) === pathKey(folder)
          ? state.files.map((file) => [file.path, file])
          : [],
      ),
    };
  return readCache.files;
}

async function readAll(
  run: number,
  found: readonly { path: string; name: string; stamp: string }[],
  known: Map<string, WorkspaceFile>,
): Promise<WorkspaceFile[]> {
  const out: (WorkspaceFile | null)[] = new Array(found.length).fill(null);
  let next = 0;
  const worker = async () => {
    // A newer load takes over the reading.
    while (next < found.length && run === loadRun) {
      const at = next++;
      const doc = found[at]!;
      const before = known.get(doc.path);
      if (before && doc.stamp !== "" && before.stamp === doc.stamp) {
        out[at] = before;
        continue;
      }
      try {
        const file = { ...doc, content: await readText(doc.path) };
        known.set(doc.path, file);
        out[at] = file;
      } catch (error) {
        console.warn("Quillory: could not read", doc.path, messageText(error));
      }
    }
  };
  await Promise.all(
    Array.from({ length: Math.min(READ_CONCURRENCY, found.length) }, worker),
  );
  return out.filter((file): file is WorkspaceFile => file !== null);
}

/** Loads the documents of `folder` (and below) into the workspace. */
export async function loadWorkspace(folder: string): Promise<void> {
  const run = ++loadRun;
  const known = cacheFor(folder);
  update({ folder, loading: true, error: "" });
  try {
    const found = (await findDocs(folder, "", FOLDER_LIMIT))
      .filter((doc) => hasDocExtension(doc.name))
      .map((doc) => ({
        path: slashes(doc.path),
        name: doc.name,
        stamp:
          doc.size === undefined ? "" : `${doc.size}:${doc.modified ?? ""}`,
      }));
    const files = await readAll(run, found, known);
    if (run !== loadRun) return;
    // Documents gone from the folder are forgotten.
    readCache.files = new Map(files.map((file) => [file.path, file]));
    index = indexFiles(files);
    update({ files, loading: false, version: state.version + 1 });
    recheckExistence();
    for (const hook of [...loadedHooks]) hook(files);
  } catch (error) {
    if (run !== loadRun) return;
    index = indexFiles([]);
    update({
      files: [],
      loading: false,
      error: messageText(error),
      version: state.version + 1,
    });
  }
}

export function reloadWorkspace(): Promise<void> {
  return state.folder === null
    ? Promise.resolve()
    : loadWorkspace(state.folder);
}

/** The text of a workspace document as last loaded. */
export function workspaceContent(path: string): string | undefined {
  const key = pathKey(path);
  return state.files.find((file) => pathKey(file.path) === key)?.content;
}

export function workspaceFileName(path: string): string {
  return fileNameOf(path);
}

// Which paths exist, asked once each and kept for the most recent 5000.

type Existence = boolean | "pending";
const existence = new Map<string, { path: string; value: Existence }>();

function remember(path: string, value: Existence) {
  const key = pathKey(path);
  existence.delete(key);
  existence.set(key, { path, value });
  while (existence.size > EXISTENCE_LIMIT) {
    const oldest = existence.keys().next().value;
    if (oldest === undefined) break;
    existence.delete(oldest);
  }
}

function ask(path: string) {
  remember(path, "pending");
  pathExists(path)
    .catch(() => false)
    .then((exists) => {
      if (existence.get(pathKey(path))?.value === "pending")
        remember(path, exists);
      queueBump();
    });
}

/** Whether `path` exists as far as known; asking about an unknown path starts the check. */
export function existenceOf(path: string): Existence {
  const known = existence.get(pathKey(path));
  if (known === undefined) {
    ask(path);
    return "pending";
  }
  remember(known.path, known.value);
  return known.value;
}

export function recordExists(path: string, exists: boolean): void {
  remember(path, exists);
  bump();
}

export function forgetExistence(path: string): void {
  existence.delete(pathKey(path));
}

/** Checks every known path again; the version moves when one changed. */
export function recheckExistence(): void {
  const known = [...existence.values()].filter(
    (entry) => entry.value !== "pending",
  );
  if (known.length === 0) return;
  void Promise.all(
    known.map(async ({ path, value }) => {
      const now = await pathExists(path).catch(() => false);
      if (existence.get(pathKey(path))?.value === value) remember(path, now);
      return now !== value;
    }),
  ).then((changes) => {
    if (changes.some(Boolean)) bump();
  });
}
