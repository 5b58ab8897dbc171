/**
 * Which editor the math ribbon serves: the focused editor whose selection
 * lies inside a formula while no slash menu shows. Each editor checks once
 * per animation frame after a change of its text, selection, focus or
 * geometry; the ribbon component subscribes here.
 */
import type { Extension } from "@codemirror/state";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { slashMenuShows } from "./insert/slashMenu";
import { mathSpanAround } from "./mathSpans";

export const RIBBON_SELECTOR = ".qy-math-ribbon";

let target: EditorView | null = null;
const listeners = new Set<() => void>();

function setTarget(view: EditorView | null) {
  if (target === view) return;
  target = view;
  for (const listener of listeners) listener();
}

/** The editor the ribbon shows for, or null while it is hidden. */
export function mathRibbonTarget(): EditorView | null {
  return target;
}

export function subscribeMathRibbon(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function focusInRibbon(): boolean {
  return document.activeElement?.closest(RIBBON_SELECTOR) != null;
}

/** Whether the main selection lies inside one formula, between its dollars. */
function selectionInMath(view: EditorView): boolean {
  const { from, to } = view.state.selection.main;
  const span = mathSpanAround(view.state, from);
  if (!span) return false;
  const opener = span.display ? 2 : 1;
  return to <= span.to - opener;
}

function check(view: EditorView) {
  if (!view.hasFocus) {
    if (target === view && !focusInRibbon()) setTarget(null);
    return;
  }
  if (selectionInMath(view) && !slashMenuShows(view)) setTarget(view);
  else if (target === view) setTarget(null);
}

/** The editor side of the math ribbon. */
export function mathRibbonTracker(): Extension {
  return ViewPlugin.fromClass(
    class {
      private frame = 0;
      constructor(private readonly view: EditorView) {
        this.schedule();
      }
      schedule() {
        if (this.frame) return;
        this.frame = requestAnimationFrame(() => {
          this.frame = 0;
          check(this.view);
        });
      }
      update(update: ViewUpdate) {
        if (
          update.docChanged ||
          update.selectionSet ||
          update.focusChanged ||
          update.geometryChanged ||
          update.viewportChanged
        )
          this.schedule();
      }
      destroy() {
        cancelAnimationFrame(this.frame);
        if (target === this.view) setTarget(null);
      }
    },
    {
      eventHandlers: {
        blur() {
          this.schedule();
        },
        focus() {
          this.schedule();
        },
      },
    },
  );
}

/** Hides the ribbon when the focus leaves both the editor and the ribbon. */
export function recheckMathRibbon(): void {
  if (target) check(target);
}
