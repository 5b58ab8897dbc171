/**
 * Tables in the live preview: the widgets, the arrow keys that enter them
 * from the text next to them, typing right at a table's edge, and the look
 * of a table the editor's selection covers.
 */
import { Prec, type EditorState, type Extension } from "@codemirror/state";
import {
  EditorView,
  keymap,
  ViewPlugin,
  type ViewUpdate,
} from "@codemirror/view";
import "../../styles/tables.css";
import { tableDecorations } from "./tableDecorations";
import { tableViewOf, type TableView } from "./tableView";
import { colCount, rowCount } from "./tableModel";

interface Placed {
  readonly from: number;
  readonly to: number;
}

function tableEndingAt(state: EditorState, pos: number): Placed | null {
  let found: Placed | null = null;
  state.field(tableDecorations).between(pos, pos, (from, to) => {
    if (to === pos) found = { from, to };
  });
  return found;
}

function tableStartingAt(state: EditorState, pos: number): Placed | null {
  let found: Placed | null = null;
  state.field(tableDecorations).between(pos, pos, (from, to) => {
    if (from === pos) found = { from, to };
  });
  return found;
}

function widgetAt(view: EditorView, from: number): TableView | null {
  const { node } = view.domAtPos(from);
  const element = node instanceof Element ? node : node.parentElement;
  const direct = element?.matches(".cm-table-wrap") ? element : null;
  return tableViewOf(
    direct ?? element?.querySelector(".cm-table-wrap") ?? null,
  );
}

function enter(view: EditorView, table: Placed | null, last: boolean): boolean {
  if (!table) return false;
  const widget =
    [...view.contentDOM.querySelectorAll(".cm-table-wrap")]
      .map((wrap) => tableViewOf(wrap))
      .find((w) => w?.position() === table.from) ?? widgetAt(view, table.from);
  if (!widget) return false;
  const t = widget.model;
  if (last) widget.focusCell(rowCount(t) - 1, colCount(t) - 1);
  else widget.focusCell(0, 0, 0);
  return true;
}

const emptyCaret = (state: EditorState) =>
  state.selection.ranges.length === 1 && state.selection.main.empty;

const enterKeys = keymap.of([
  {
    key: "ArrowLeft",
    run: (view) =>
      emptyCaret(view.state) &&
      enter(
        view,
        tableEndingAt(view.state, view.state.selection.main.head),
        true,
      ),
  },
  {
    key: "ArrowRight",
    run: (view) =>
      emptyCaret(view.state) &&
      enter(
        view,
        tableStartingAt(view.state, view.state.selection.main.head),
        false,
      ),
  },
  {
    key: "ArrowUp",
    run: (view) => {
      if (!emptyCaret(view.state)) return false;
      const line = view.state.doc.lineAt(view.state.selection.main.head);
      return (
        line.from > 0 &&
        enter(view, tableEndingAt(view.state, line.from - 1), true)
      );
    },
  },
  {
    key: "ArrowDown",
    run: (view) => {
      if (!emptyCaret(view.state)) return false;
      const { doc } = view.state;
      const line = doc.lineAt(view.state.selection.main.head);
      return (
        line.to < doc.length &&
        enter(view, tableStartingAt(view.state, line.to + 1), false)
      );
    },
  },
]);

/** One character typed right at a table's start or end goes on a line of its own. */
const edgeTyping = EditorView.inputHandler.of((view, from, to, text) => {
  if (from !== to || text.length !== 1 || text === "\n") return false;
  if (tableStartingAt(view.state, from))
    view.dispatch({
      changes: { from, insert: `${text}\n` },
      selection: { anchor: from + 1 },
      userEvent: "input.type",
    });
  else if (tableEndingAt(view.state, from))
    view.dispatch({
      changes: { from, insert: `\n${text}` },
      selection: { anchor: from + 2 },
      userEvent: "input.type",
    });
  else return false;
  return true;
});

/** Marks tables that a non-empty editor selection covers whole. */
const coveredTables = ViewPlugin.fromClass(
  class {
    update(update: ViewUpdate) {
      if (!update.selectionSet && !update.docChanged) return;
      const { main } = update.state.selection;
      for (const wrap of update.view.contentDOM.querySelectorAll(
        ".cm-table-wrap",
      )) {
        const widget = tableViewOf(wrap);
        if (!widget) continue;
        const from = widget.position();
        const covered =
          !main.empty &&
          from >= main.from &&
          from + widget.source.length <= main.to;
        if (covered === wrap.classList.contains("cm-table-covered")) continue;
        wrap.classList.toggle("cm-table-covered", covered);
        if (covered) widget.selectAll();
        else widget.setSelection(null);
      }
    }
  },
);

export function tableWidgets(): Extension {
  return [tableDecorations, Prec.high(enterKeys), edgeTyping, coveredTables];
}
