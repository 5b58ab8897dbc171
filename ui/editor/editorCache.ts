/**
 * Editor states kept per tab across tab switches and re-mounting, reused only
 * while the epoch, the mode and the tab text are still the same.
 */
import type { EditorState } from "@codemirror/state";

export interface CachedEditor {
  readonly state: EditorState;
  readonly scrollTop: number;
  readonly epoch: number;
  readonly raw: boolean;
  readonly content: string;
}

const cache = new Map<string, CachedEditor>();

export function keepEditor(tabId: string, entry: CachedEditor): void {
  cache.set(tabId, entry);
}

/** Takes the entry of `tabId` out of the cache; returned only when it still matches. */
export function takeEditor(
  tabId: string,
  epoch: number,
  raw: boolean,
  content: string,
): CachedEditor | null {
  const entry = cache.get(tabId);
  cache.delete(tabId);
  if (
    !entry ||
    entry.epoch !== epoch ||
    entry.raw !== raw ||
    entry.content !== content
  )
    return null;
  return entry;
}

/** Drops the entries of tabs that are no longer open. */
export function dropClosedEditors(openIds: ReadonlySet<string>): void {
  for (const id of cache.keys()) if (!openIds.has(id)) cache.delete(id);
}
