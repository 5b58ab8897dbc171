/**
 * The counts the status bar shows for each tab with an editor: the
 * document's words and characters, and the selected ones. The document's
 * words follow its edits (textCounts); the words of a large selection are
 * counted once the selection has rested for a moment.
 */
import type { EditorState, Extension } from "@codemirror/state";
import { ViewPlugin, type EditorView, type ViewUpdate } from "@codemirror/view";
import { onBeforeClose } from "../shell/documents/beforeClose";
import { countSelection, documentWords, selectedChars } from "./textCounts";

export interface EditorStats {
  readonly words: number;
  readonly chars: number;
  /** Null while nothing is selected. */
  readonly selection: { readonly words: number; readonly chars: number } | null;
}

/** Selections up to this many characters are counted on every change. */
const SELECTION_NOW_LIMIT = 100_000;
/** A larger one is counted once it has rested this long. */
const SELECTION_REST_MS = 120;

const byTab = new Map<string, EditorStats>();
const listeners = new Set<() => void>();

export function editorStats(tabId: string | null): EditorStats | undefined {
  return tabId === null ? undefined : byTab.get(tabId);
}

export function subscribeEditorStats(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function publish(tabId: string, next: EditorStats) {
  const current = byTab.get(tabId);
  if (
    current &&
    current.words === next.words &&
    current.chars === next.chars &&
    current.selection?.words === next.selection?.words &&
    current.selection?.chars === next.selection?.chars
  )
    return;
  byTab.set(tabId, next);
  for (const listener of listeners) listener();
}

onBeforeClose((tabId) => {
  if (tabId !== null) byTab.delete(tabId);
});

function documentCounts(state: EditorState) {
  return { words: state.field(documentWords), chars: state.doc.length };
}

export function editorStatsTracker(tabId: string): Extension {
  return [
    documentWords,
    ViewPlugin.fromClass(
      class {
        private timer: ReturnType<typeof setTimeout> | undefined;

        constructor(view: EditorView) {
          this.count(view.state, null);
        }

        update(update: ViewUpdate) {
          if (update.docChanged || update.selectionSet)
            this.count(update.state, byTab.get(tabId)?.selection ?? null);
        }

        destroy() {
          clearTimeout(this.timer);
        }

        private count(state: EditorState, previous: EditorStats["selection"]) {
          clearTimeout(this.timer);
          const chars = selectedChars(state.selection);
          const counts = documentCounts(state);
          if (chars === 0) {
            publish(tabId, { ...counts, selection: null });
            return;
          }
          if (chars <= SELECTION_NOW_LIMIT) {
            publish(tabId, {
              ...counts,
              selection: countSelection(state.doc, state.selection),
            });
            return;
          }
          // Meanwhile the characters are exact and the words the last ones counted.
          publish(tabId, {
            ...counts,
            selection: { words: previous?.words ?? 0, chars },
          });
          this.timer = setTimeout(() => {
            publish(tabId, {
              ...counts,
              selection: countSelection(state.doc, state.selection),
            });
          }, SELECTION_REST_MS);
        }
      },
    ),
  ];
}
