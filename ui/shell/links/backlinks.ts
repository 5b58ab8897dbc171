/**
 * Backlinks: the links in other documents that lead to a document. Links of
 * each file are found once per text and kept until the text changes.
 */
import { isBareName } from "../../editor/wikilinks/resolveTarget";
import {
  candidatePaths,
  fileNameOf,
  folderOf,
  samePath,
} from "../../editor/wikilinks/wikilinkPaths";
import {
  scanWikilinks,
  type Wikilink,
} from "../../editor/wikilinks/wikilinkSyntax";
import { readText } from "../host/bridge";
import { indexSourcesOf, removeIndexEntries } from "./linkIndex";

export interface Backlink {
  readonly source: string;
  readonly fileName: string;
  /** The source's line holding the link, trimmed, at most 160 characters. */
  readonly context: string;
  /** Where the link starts in the source's text. */
  readonly at: number;
}

/** The workspace document a bare page name means from `folder`. */
export type PageMatch = (
  target: string,
  folder: string | null,
) => string | null;

const CONTEXT_LIMIT = 160;

/** Whether `link`, written in the document at `source`, leads to `path`. */
export function pointsTo(
  link: Pick<Wikilink, "target">,
  source: string,
  path: string,
  match: PageMatch,
): boolean {
  const folder = folderOf(source);
  if (candidatePaths(link.target, folder).some((c) => samePath(c, path)))
    return true;
  if (!isBareName(link.target)) return false;
  const found = match(link.target, folder);
  return found !== null && samePath(found, path);
}

const linkCache = new Map<string, { text: string; links: Wikilink[] }>();

/** The links of `text`, the document at `path`, scanned once per text. */
export function linksOf(path: string, text: string): Wikilink[] {
  const cached = linkCache.get(path);
  if (cached && cached.text === text) return cached.links;
  const links = scanWikilinks(text);
  linkCache.set(path, { text, links });
  return links;
}

function lineAround(text: string, at: number): string {
  const start = text.lastIndexOf("\n", at - 1) + 1;
  let end = text.indexOf("\n", at);
  if (end < 0) end = text.length;
  return text.slice(start, end).trim().slice(0, CONTEXT_LIMIT);
}

/** The backlinks to `path` in one source document. */
export function backlinksIn(
  source: string,
  text: string,
  path: string,
  match: PageMatch,
): Backlink[] {
  if (samePath(source, path)) return [];
  return linksOf(source, text)
    .filter((link) => pointsTo(link, source, path, match))
    .map((link) => ({
      source,
      fileName: fileNameOf(source),
      context: lineAround(text, link.from),
      at: link.from,
    }));
}

export interface SourceText {
  readonly path: string;
  readonly text: string;
}

export function workspaceBacklinks(
  sources: readonly SourceText[],
  path: string,
  match: PageMatch,
): Backlink[] {
  return sources.flatMap((source) =>
    backlinksIn(source.path, source.text, path, match),
  );
}

/**
 * The backlinks from indexed documents outside the workspace; an entry that
 * cannot be read or no longer links to `path` leaves the index.
 */
export async function indexBacklinks(
  path: string,
  isWorkspaceFile: (path: string) => boolean,
  openText: (path: string) => string | undefined,
  match: PageMatch,
): Promise<Backlink[]> {
  const stale: string[] = [];
  const found: Backlink[] = [];
  for (const entry of indexSourcesOf(path)) {
    if (samePath(entry.path, path) || isWorkspaceFile(entry.path)) continue;
    let text = openText(entry.path);
    if (text === undefined) {
      try {
        text = await readText(entry.path);
      } catch {
        stale.push(entry.path);
        continue;
      }
    }
    const links = backlinksIn(entry.path, text, path, match);
    if (links.length === 0) stale.push(entry.path);
    found.push(...links);
  }
  removeIndexEntries(stale);
  return found;
}
