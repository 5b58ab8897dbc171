/**
 * The editor view of each tab that is shown now, and a notice to whoever
 * follows a tab whenever its editor comes or goes (with no changes) or its
 * text changes (with the changes); the outline rebuilds from these.
 */
import type { ChangeSet, Extension } from "@codemirror/state";
import { ViewPlugin, type EditorView, type ViewUpdate } from "@codemirror/view";

const views = new Map<string, EditorView>();
type Follower = (changes: ChangeSet | null) => void;

const followers = new Map<string, Set<Follower>>();

function notify(tabId: string, changes: ChangeSet | null) {
  for (const follower of followers.get(tabId) ?? []) follower(changes);
}

export function tabEditor(tabId: string): EditorView | undefined {
  return views.get(tabId);
}

export function followTabEditor(tabId: string, follower: Follower): () => void {
  const set = followers.get(tabId) ?? new Set();
  set.add(follower);
  followers.set(tabId, set);
  return () => {
    set.delete(follower);
    if (set.size === 0) followers.delete(tabId);
  };
}

export function tabEditorRegistry(tabId: string): Extension {
  return ViewPlugin.fromClass(
    class {
      constructor(private readonly view: EditorView) {
        views.set(tabId, view);
        notify(tabId, null);
      }

      update(update: ViewUpdate) {
        if (update.docChanged) notify(tabId, update.changes);
      }

      destroy() {
        if (views.get(tabId) !== this.view) return;
        views.delete(tabId);
        notify(tabId, null);
      }
    },
  );
}
