/**
 * Hands each Markdown editor's content element to whoever checks spelling
 * (installed once per window), so only editor content is observed.
 */
import type { Extension } from "@codemirror/state";
import { ViewPlugin } from "@codemirror/view";

type Watcher = (content: HTMLElement) => void;

let watcher: Watcher | null = null;
const shown = new Set<HTMLElement>();

/** Sets the watcher; it is told about every editor content shown now and later. */
export function watchEditorContents(next: Watcher | null): void {
  watcher = next;
  if (next) for (const content of shown) next(content);
}

export function spellingWatch(): Extension {
  return ViewPlugin.define((view) => {
    shown.add(view.contentDOM);
    watcher?.(view.contentDOM);
    return { destroy: () => void shown.delete(view.contentDOM) };
  });
}
