/**
 * The table widgets of the note, as block decorations kept in a state field.
 * An edit rescans only the top-level blocks it touches (and what the parser
 * newly reached), so typing costs the same in a long note as in a short one.
 */
import { syntaxTree } from "@codemirror/language";
import {
  StateField,
  type EditorState,
  type Range,
  type Transaction,
} from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";
import { tableRangeOf, type TableRange } from "./tableRanges";
import { readableTable } from "./tableCache";
import { TableWidget } from "./tableWidget";

function tablesIn(
  state: EditorState,
  from: number,
  to: number,
): Range<Decoration>[] {
  const found: Range<Decoration>[] = [];
  const tree = syntaxTree(state);
  const { doc } = state;
  tree.iterate({
    from,
    to,
    enter: (node) => {
      if (node.name === "Document") return true;
      const range = tableRangeOf(doc, node.node);
      if (range) {
        const source = doc.sliceString(range.from, range.to);
        if (readableTable(source))
          found.push(
            Decoration.replace({
              widget: new TableWidget(source, range.from),
              block: true,
            }).range(range.from, range.to),
          );
      }
      return false;
    },
  });
  return found;
}

/** The stretches a transaction touched, widened to whole lines. */
function touched(tr: Transaction): TableRange[] {
  const out: TableRange[] = [];
  const { doc } = tr.state;
  tr.changes.iterChangedRanges((_fa, _ta, fromB, toB) => {
    out.push({ from: doc.lineAt(fromB).from, to: doc.lineAt(toB).to });
  });
  const before = syntaxTree(tr.startState).length;
  const after = syntaxTree(tr.state).length;
  if (after > before) {
    const start = Math.min(tr.changes.mapPos(before, 1), after);
    out.push({ from: doc.lineAt(start).from, to: after });
  }
  return out;
}

function update(tables: DecorationSet, tr: Transaction): DecorationSet {
  const treeChanged = syntaxTree(tr.startState) !== syntaxTree(tr.state);
  if (!tr.docChanged && !treeChanged) return tables;
  const stretches = touched(tr);
  // The parser went over text it had already read without reaching further:
  // rare, and it may have changed anywhere. Its usual step, reaching further
  // (as it does many times after a large paste), rescans only the new part.
  if (stretches.length === 0)
    return Decoration.set(tablesIn(tr.state, 0, tr.state.doc.length), true);
  let set = tables.map(tr.changes);
  // A size comment typed under a table, or text typed after it, changes the table's range.
  const wide = stretches.map(({ from, to }) => {
    const { doc } = tr.state;
    const before = doc.lineAt(Math.max(0, from - 1)).from;
    const after = doc.lineAt(Math.min(doc.length, to + 1)).to;
    return { from: before, to: after };
  });
  for (const { from, to } of wide) {
    const found = tablesIn(tr.state, from, to);
    // Found in document order; a growth stretch after a large paste can hold thousands.
    let start = Math.min(from, found[0]?.from ?? from);
    let end = Math.max(to, found.at(-1)?.to ?? to);
    set.between(start, end, (a, b) => {
      start = Math.min(start, a);
      end = Math.max(end, b);
    });
    set = set.update({
      filter: (a, b) => b < start || a > end,
      filterFrom: start,
      filterTo: end,
      add: found,
      sort: true,
    });
  }
  return set;
}

export const tableDecorations = StateField.define<DecorationSet>({
  create: (state) => Decoration.set(tablesIn(state, 0, state.doc.length), true),
  update,
  provide: (field) => [
    EditorView.decorations.from(field),
    EditorView.atomicRanges.of((view) => view.state.field(field)),
  ],
});
