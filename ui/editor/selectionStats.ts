/** Words and characters under the selection of the editor last created, for the status bar. */
import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

export interface SelectionStats {
  readonly tabId: string | null;
  readonly words: number;
  readonly chars: number;
}

type Listener = (stats: SelectionStats) => void;

let current: SelectionStats = { tabId: null, words: 0, chars: 0 };
const listeners = new Set<Listener>();

export function selectionStats(): SelectionStats {
  return current;
}

export function subscribeSelectionStats(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function publish(next: SelectionStats) {
  if (
    next.tabId === current.tabId &&
    next.words === current.words &&
    next.chars === current.chars
  )
    return;
  current = next;
  for (const listener of listeners) listener(current);
}

/** Counts the selected words and UTF-16 characters over all non-empty ranges. */
export function countSelection(view: { state: EditorView["state"] }): {
  words: number;
  chars: number;
} {
  let words = 0;
  let chars = 0;
  for (const range of view.state.selection.ranges) {
    if (range.empty) continue;
    chars += range.to - range.from;
    words +=
      view.state.doc.sliceString(range.from, range.to).match(/\S+/g)?.length ??
      0;
  }
  return { words, chars };
}

/** Called when an editor is created: the counts start over for its tab. */
export function resetSelectionStats(tabId: string): void {
  publish({ tabId, words: 0, chars: 0 });
}

export function selectionStatsTracker(tabId: string): Extension {
  return EditorView.updateListener.of((update) => {
    if (!update.docChanged && !update.selectionSet) return;
    publish({ tabId, ...countSelection(update) });
  });
}
