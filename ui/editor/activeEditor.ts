/** The editor view that menus and shortcuts act on. */
import type { StateCommand } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";

let active: EditorView | null = null;

export function setActiveEditor(view: EditorView): void {
  active = view;
}

/** Clears the reference when `view` is the active editor. */
export function releaseActiveEditor(view: EditorView): void {
  if (active === view) active = null;
}

export function activeEditor(): EditorView | null {
  return active;
}

export function focusActiveEditor(): void {
  active?.focus();
}

/** Runs `command` on the active editor and focuses it; without one nothing happens. */
export function runOnActiveEditor(
  command: StateCommand | ((view: EditorView) => boolean),
): boolean {
  const view = active;
  if (!view) return false;
  const applied = (command as (target: EditorView) => boolean)(view);
  view.focus();
  return applied;
}
