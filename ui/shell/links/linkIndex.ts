/**
 * The link index in local storage: which documents link to which, so that
 * backlinks are found for documents outside the workspace too and a rename
 * can update links in files that are not loaded. Oldest entries go first
 * beyond 2000.
 */
import { isBareName } from "../../editor/wikilinks/resolveTarget";
import {
  candidatePaths,
  folderOf,
  insideFolder,
  pathKey,
  slashes,
} from "../../editor/wikilinks/wikilinkPaths";
import { scanWikilinks } from "../../editor/wikilinks/wikilinkSyntax";
import {
  isWorkspaceFile,
  pageMatch,
  workspace,
} from "../../editor/wikilinks/workspace";
import { pathExists } from "../host/bridge";

const STORAGE_KEY = "quillory.linkIndex";
const INDEX_LIMIT = 2000;

export interface IndexEntry {
  readonly path: string;
  readonly targets: readonly string[];
}

let entries: Map<string, IndexEntry> | null = null;

function parse(text: string | null): Map<string, IndexEntry> {
  const out = new Map<string, IndexEntry>();
  let value: unknown;
  try {
    value = text === null ? {} : JSON.parse(text);
  } catch {
    return out;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return out;
  for (const [key, raw] of Object.entries(value as Record<string, unknown>)) {
    const record = raw as { path?: unknown; targets?: unknown } | null;
    const path = Array.isArray(raw)
      ? key
      : typeof record?.path === "string"
        ? record.path
        : null;
    const list = Array.isArray(raw) ? raw : record?.targets;
    if (path === null || !Array.isArray(list)) continue;
    const targets = list.filter((t): t is string => typeof t === "string");
    const merged = pathKey(key);
    const before = out.get(merged)?.targets ?? [];
    out.set(merged, {
      path: slashes(path),
      targets: [...new Set([...before, ...targets.map(pathKey)])].sort(),
    });
  }
  return out;
}

function index(): Map<string, IndexEntry> {
  if (entries === null) {
    let text: string | null = null;
    try {
      text = localStorage.getItem(STORAGE_KEY);
    } catch {
      text = null;
    }
    entries = parse(text);
  }
  return entries;
}

function write() {
  try {
    localStorage.setItem(
      STORAGE_KEY,
      JSON.stringify(Object.fromEntries(index())),
    );
  } catch {
    console.warn(
      "Quillory: could not save the link index (storage full or unavailable).",
    );
  }
}

/** Changes this close together are written once. */
const WRITE_DELAY_MS = 250;
let writeQueued: ReturnType<typeof setTimeout> | null = null;

function flush() {
  if (writeQueued === null) return;
  clearTimeout(writeQueued);
  writeQueued = null;
  write();
}

if (typeof window !== "undefined") window.addEventListener("pagehide", flush);

/**
 * Trims the index to its limit and writes it a moment later: a workspace load
 * updates thousands of entries in one go, and writing the whole index after
 * each of them grew with the square of their number.
 */
function save() {
  const all = index();
  while (all.size > INDEX_LIMIT) {
    const oldest = all.keys().next().value;
    if (oldest === undefined) break;
    all.delete(oldest);
  }
  if (writeQueued === null) writeQueued = setTimeout(flush, WRITE_DELAY_MS);
}

/**
 * Whether a document exists. The loaded workspace holds every document of its
 * folder, so only paths outside it are asked of the host.
 */
async function exists(path: string): Promise<boolean> {
  if (isWorkspaceFile(path)) return true;
  const { folder, loading, error } = workspace();
  if (folder !== null && !loading && error === "" && insideFolder(path, folder))
    return false;
  return pathExists(path).catch(() => false);
}

/** The paths the links of a document at `path` lead to, lower-cased and sorted. */
export async function linkTargetsOf(
  path: string,
  content: string,
): Promise<string[]> {
  const folder = folderOf(path);
  const found = new Set<string>();
  const targets = new Set(scanWikilinks(content).map((link) => link.target));
  for (const target of targets) {
    const candidates = candidatePaths(target, folder);
    let chosen = candidates[0];
    for (const candidate of candidates)
      if (await exists(candidate)) {
        chosen = candidate;
        break;
      }
    if (chosen !== undefined) found.add(pathKey(chosen));
    if (isBareName(target)) {
      const match = pageMatch(target, folder);
      if (match) found.add(pathKey(match.path));
    }
  }
  return [...found].sort();
}

/** Records what the document at `path` links to now. */
export async function updateIndexEntry(
  path: string,
  content: string,
): Promise<void> {
  const targets = await linkTargetsOf(path, content);
  const all = index();
  const key = pathKey(path);
  const before = all.get(key);
  if (targets.length === 0) {
    if (before && all.delete(key)) save();
    return;
  }
  const same =
    before !== undefined &&
    before.path === slashes(path) &&
    before.targets.join("\n") === targets.join("\n");
  if (same) return;
  all.delete(key);
  all.set(key, { path: slashes(path), targets });
  save();
}

/** Drops the entries of documents that no longer exist. */
export async function pruneIndex(): Promise<void> {
  const all = index();
  const gone: string[] = [];
  await Promise.all(
    [...all].map(async ([key, entry]) => {
      if (!(await exists(entry.path))) gone.push(key);
    }),
  );
  if (gone.length === 0) return;
  for (const key of gone) all.delete(key);
  save();
}

/** The indexed documents whose links lead to `path`. */
export function indexSourcesOf(path: string): IndexEntry[] {
  const key = pathKey(path);
  return [...index().values()].filter((entry) => entry.targets.includes(key));
}

export function removeIndexEntries(paths: readonly string[]): void {
  const all = index();
  let changed = false;
  for (const path of paths) changed = all.delete(pathKey(path)) || changed;
  if (changed) save();
}
