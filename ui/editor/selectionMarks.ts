/** The focus line class and the selected-text marks that stay visible over widgets and without focus. */
import { RangeSetBuilder, type Extension } from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";
import { decorationPlugin } from "./decorationPlugin";

const focusLineDeco = Decoration.line({ class: "qy-focus-line" });
const selectedDeco = Decoration.mark({ class: "qy-selected-text" });

function focusLines(view: EditorView): DecorationSet {
  const starts = [
    ...new Set(
      view.state.selection.ranges.map(
        (r) => view.state.doc.lineAt(r.head).from,
      ),
    ),
  ];
  starts.sort((a, b) => a - b);
  return Decoration.set(starts.map((from) => focusLineDeco.range(from)));
}

function selectedText(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const range of view.state.selection.ranges) {
    if (range.empty) continue;
    // Only the visible part: a select-all over a long note must not mark every line.
    for (const visible of view.visibleRanges) {
      const from = Math.max(range.from, visible.from);
      const to = Math.min(range.to, visible.to);
      for (let pos = from; pos < to;) {
        const line = view.state.doc.lineAt(pos);
        const end = Math.min(line.to, to);
        if (end > pos) builder.add(pos, end, selectedDeco);
        pos = line.to + 1;
      }
    }
  }
  return builder.finish();
}

export function focusLine(): Extension {
  return decorationPlugin(focusLines, (u) => u.docChanged || u.selectionSet);
}

export function selectedTextMarks(): Extension {
  return decorationPlugin(
    selectedText,
    (u) => u.docChanged || u.selectionSet || u.viewportChanged,
  );
}
