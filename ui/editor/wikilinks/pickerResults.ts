/** What the link picker lists, and the link text a picked document becomes. */
import {
  fileNameOf,
  folderOf,
  hasDocExtension,
  insideFolder,
  normalisePath,
  pathKey,
  slashes,
} from "./wikilinkPaths";

const RECENT_SHOWN = 5;
const RESULTS_SHOWN = 8;

/** Document paths only, without `docPath`, without duplicates, in order. */
export function distinctDocuments(
  paths: readonly string[],
  docPath: string | null,
): string[] {
  const seen = new Set<string>(docPath ? [pathKey(docPath)] : []);
  const out: string[] = [];
  for (const path of paths) {
    const key = pathKey(path);
    if (!hasDocExtension(path) || seen.has(key)) continue;
    seen.add(key);
    out.push(path);
  }
  return out;
}

export function recentResults(
  recent: readonly string[],
  docPath: string | null,
): string[] {
  return distinctDocuments(recent, docPath).slice(0, RECENT_SHOWN);
}

/**
 * Recent documents whose names hold the query, then the folder search's
 * finds; names starting with the query first, then shorter names.
 */
export function queryResults(
  query: string,
  recent: readonly string[],
  found: readonly string[],
  docPath: string | null,
): string[] {
  const q = query.trim().toLowerCase();
  const name = (path: string) => fileNameOf(path).toLowerCase();
  const matching = recent.filter((path) => name(path).includes(q));
  const merged = distinctDocuments([...matching, ...found], docPath);
  const rank = (path: string) => (name(path).startsWith(q) ? 0 : 1);
  return merged
    .map((path, order) => ({ path, order }))
    .sort(
      (a, b) =>
        rank(a.path) - rank(b.path) ||
        name(a.path).length - name(b.path).length ||
        a.order - b.order,
    )
    .map((entry) => entry.path)
    .slice(0, RESULTS_SHOWN);
}

/**
 * The link to `path` from the document at `docPath`: relative, without
 * `.md`, inside the document's folder; else the full path with the file name
 * as label. Null for a path no link can hold.
 */
export function linkTextFor(
  path: string,
  docPath: string | null,
): string | null {
  if (/[\]|\r\n]/.test(path)) return null;
  const folder = docPath ? folderOf(docPath) : "";
  const full = normalisePath(path);
  if (folder !== "" && insideFolder(full, folder)) {
    const relative = full.slice(
      normalisePath(folder).replace(/\/$/, "").length + 1,
    );
    return `[[${relative.replace(/\.md$/i, "")}]]`;
  }
  const label =
    fileNameOf(slashes(path))
      .replace(/\.[^.]*$/, "")
      .replace(/[[\]|\r\n]+/g, " ")
      .trim() || "link";
  return `[[${path}|${label}]]`;
}
