/**
 * The editor view of each tab that is shown now, and a notice to whoever
 * follows a tab whenever its editor comes or goes or its text or syntax tree
 * changes (the outline rebuilds from these).
 */
import { syntaxTree } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { ViewPlugin, type EditorView, type ViewUpdate } from "@codemirror/view";

const views = new Map<string, EditorView>();
const followers = new Map<string, Set<() => void>>();

function notify(tabId: string) {
  for (const follower of followers.get(tabId) ?? []) follower();
}

export function tabEditor(tabId: string): EditorView | undefined {
  return views.get(tabId);
}

export function followTabEditor(
  tabId: string,
  follower: () => void,
): () => void {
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
        notify(tabId);
      }

      update(update: ViewUpdate) {
        if (
          update.docChanged ||
          syntaxTree(update.state) !== syntaxTree(update.startState)
        )
          notify(tabId);
      }

      destroy() {
        if (views.get(tabId) !== this.view) return;
        views.delete(tabId);
        notify(tabId);
      }
    },
  );
}
