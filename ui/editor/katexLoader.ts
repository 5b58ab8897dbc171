/**
 * Loads KaTeX the first time something is rendered with it. Widgets drawn
 * before it arrives show their source text; once it is there, every editor
 * that asked gets an effect that makes its preview draw them again.
 */
import { StateEffect } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";

export type Katex = typeof import("katex").default;

/** Dispatched to an editor when KaTeX has become available. */
export const mathRendererReady = StateEffect.define<null>();

let katex: Katex | null = null;
let loading: Promise<Katex> | null = null;
const waiting = new WeakSet<EditorView>();

export function loadedKatex(): Katex | null {
  return katex;
}

export function loadKatex(): Promise<Katex> {
  loading ??= import("./katexModule").then((module) => {
    katex = module.default;
    return katex;
  });
  return loading;
}

/** Redraws `view` once KaTeX is loaded; asking again while it loads does nothing. */
export function redrawWhenKatexLoads(view: EditorView): void {
  if (waiting.has(view)) return;
  waiting.add(view);
  loadKatex().then(
    () => {
      waiting.delete(view);
      view.dispatch({ effects: mathRendererReady.of(null) });
    },
    (error: unknown) => console.error("KaTeX failed to load", error),
  );
}
