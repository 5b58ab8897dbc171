/** A view plugin holding decorations that are rebuilt when an update asks for it. */
import type { DecorationSet, ViewUpdate } from "@codemirror/view";
import { EditorView, ViewPlugin } from "@codemirror/view";

export function decorationPlugin(
  build: (view: EditorView) => DecorationSet,
  needsRebuild: (update: ViewUpdate) => boolean,
) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = build(view);
      }
      update(update: ViewUpdate) {
        if (needsRebuild(update)) this.decorations = build(update.view);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}
