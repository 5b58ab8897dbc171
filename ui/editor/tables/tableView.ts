/**
 * The live table widget: a grid of editable cells over a table's text. Every
 * change goes through the model and is written back into the note, so the
 * editor's history holds it; nothing is written unless the user changed a
 * cell or ran an operation.
 */
import { isolateHistory, redo, undo } from "@codemirror/commands";
import type { EditorView } from "@codemirror/view";
import { showMessage } from "../../controls/messages";
import { resolveImageSource } from "../imageSources";
import { imageDocument } from "../images/imageWidget";
import type { InlineOptions } from "../inlineMarkdown";
import { registerSpellCell } from "../spelling/spellCells";
import { replaceSelection, toggleMark, type CellEdit } from "./cellFormat";
import {
  domPositionAt,
  readCellSource,
  renderCell,
  sourceOffsetAt,
} from "./cellSource";
import { gridHtml, gridText, pastedGrid, pasteGrid } from "./gridClipboard";
import {
  growOverMerges,
  rectCells,
  rectContains,
  rectOf,
  type GridRect,
} from "./gridRect";
import { htmlLineOfRow, htmlRowLine } from "./htmlForm";
import { pipeLineOfRow, pipeRowLine } from "./pipeForm";
import { readableTable, rememberTable } from "./tableCache";
import { cellKey, tableElement } from "./tableDom";
import {
  colCount,
  isCovered,
  needsHtmlForm,
  originOf,
  rowCount,
  spanAt,
  type TableModel,
} from "./tableModel";
import {
  alignCells,
  canDeleteColumn,
  canDeleteRow,
  canMerge,
  canUnmerge,
  clearCells,
  deleteColumn,
  deleteRow,
  insertColumn,
  insertRow,
  mergeCells,
  setSizes,
  unmergeCells,
} from "./tableOps";
import { lineChange, tableChanges } from "./tableWrite";
import { tableToolbar, updateToolbar, type TableAction } from "./tableToolbar";
import { writeTableSource } from "./tableSource";
import { TableMoves } from "./tableMoves";
import { TableOverflow } from "./tableOverflow";

const views = new WeakMap<Element, TableView>();

/**
 * When the editor replaces a widget instead of updating it (its text changed
 * size), the widget drawn nearest to where the old one stood takes over the
 * focused cell.
 */
function handFocusOver(view: EditorView, from: number, cell: [number, number]) {
  queueMicrotask(() => {
    if (document.activeElement && document.activeElement !== document.body)
      return;
    let best: TableView | null = null;
    for (const wrap of view.contentDOM.querySelectorAll(".cm-table-wrap")) {
      const table = views.get(wrap);
      const at = table?.position() ?? -1;
      if (
        table &&
        at >= 0 &&
        (!best || Math.abs(at - from) < Math.abs(best.position() - from))
      )
        best = table;
    }
    if (!best) return;
    best.focusCell(
      Math.min(cell[0], rowCount(best.model) - 1),
      Math.min(cell[1], colCount(best.model) - 1),
    );
  });
}

export function tableViewOf(element: Element | null): TableView | null {
  const wrap = element?.closest(".cm-table-wrap");
  return wrap ? (views.get(wrap) ?? null) : null;
}

const FORMAT_KEYS: Record<string, string> = { b: "**", i: "*", u: "__" };

const LIMIT_MESSAGE = "A table can have at most 1000 rows and 100 columns.";

type Cell = [number, number];

/** A cell element and where it stands in the model. */
export interface CellHit {
  readonly cell: HTMLElement;
  readonly r: number;
  readonly c: number;
}

function sameShape(a: TableModel, b: TableModel): boolean {
  return (
    rowCount(a) === rowCount(b) &&
    colCount(a) === colCount(b) &&
    JSON.stringify([
      a.spans,
      a.aligns,
      a.cellAligns ?? null,
      a.cols,
      a.heights,
    ]) ===
      JSON.stringify([
        b.spans,
        b.aligns,
        b.cellAligns ?? null,
        b.cols,
        b.heights,
      ])
  );
}

export class TableView {
  readonly dom: HTMLDivElement;
  readonly scroll: HTMLDivElement;
  readonly edge: HTMLDivElement;
  private readonly toolbar: HTMLElement;
  private table: HTMLTableElement;
  readonly cells = new Map<string, HTMLElement>();
  model: TableModel;
  source: string;
  /** Whether `source` is exactly what the model writes, so a typed row can be rewritten alone. */
  private canonical: boolean;
  current: Cell = [0, 0];
  selection: GridRect | null = null;
  private anchor: Cell = [0, 0];
  private pressed: Cell | null = null;
  private pressPoint: { x: number; y: number } | null = null;
  private composing = false;
  /** Whether a cell has the focus; it stays set when the editor takes the DOM away. */
  private focused = false;
  private readonly moves: TableMoves;
  private readonly overflow: TableOverflow;
  private readonly cleanups: (() => void)[] = [];
  /** Local pictures in cells load through the asset protocol, as the note's own images do. */
  private readonly inline: InlineOptions = {
    imageSource: (source) =>
      resolveImageSource(
        source,
        this.view.state.facet(imageDocument).docPath(),
      ),
  };

  constructor(
    readonly view: EditorView,
    source: string,
    model: TableModel,
  ) {
    this.source = source;
    this.model = model;
    this.canonical = writeTableSource(model) === source;
    this.dom = document.createElement("div");
    this.dom.className = "cm-table-wrap";
    this.dom.contentEditable = "false";
    this.dom.dataset.src = source;
    this.toolbar = tableToolbar((tool) => this.run(tool));
    this.scroll = document.createElement("div");
    this.scroll.className = "cm-table-scroll";
    this.edge = document.createElement("div");
    this.edge.className = "cm-table-edge";
    this.table = tableElement(model, this.cells, this.inline);
    this.scroll.append(this.table, this.edge);
    this.dom.append(this.toolbar, this.scroll);
    views.set(this.dom, this);
    this.moves = new TableMoves(this);
    this.overflow = new TableOverflow(view, this.dom, this.scroll);
    this.overflow.watch(this.table);
    this.listen();
    this.registerSpelling();
  }

  // ---- position and writing back ----

  /** Where the table's text starts now, or -1 when the widget left the note. */
  position(): number {
    if (!this.dom.isConnected) return -1;
    try {
      return this.view.posAtDOM(this.dom);
    } catch {
      return -1;
    }
  }

  /** Whether the note still holds the text this widget was built from, where it stands. */
  stillInPlace(from = this.position()): boolean {
    return (
      from >= 0 &&
      this.view.state.sliceDoc(from, from + this.source.length) === this.source
    );
  }

  /**
   * Writes the model into the note. After typing in one row of a table in
   * its written form, only that row's line is rewritten.
   */
  private write(userEvent: string, typedRow?: number): void {
    const from = this.position();
    if (!this.stillInPlace(from)) return;
    let result: {
      changes: ReturnType<typeof tableChanges>;
      next: string;
    } | null = null;
    if (typedRow !== undefined && this.canonical) {
      const html = needsHtmlForm(this.model);
      const index = html
        ? htmlLineOfRow(this.model, typedRow)
        : pipeLineOfRow(typedRow);
      const line = html
        ? `    ${htmlRowLine(this.model, typedRow)}`
        : pipeRowLine(this.model, typedRow);
      result = lineChange(this.source, index, line, from);
    }
    if (!result) {
      const next = writeTableSource(this.model);
      result = { changes: tableChanges(this.source, next, from), next };
    }
    if (result.next === this.source) return;
    rememberTable(result.next, this.model);
    this.source = result.next;
    this.canonical = true;
    this.dom.dataset.src = result.next;
    this.dom.dataset.tableFrom = String(from);
    this.view.dispatch({
      changes: result.changes,
      userEvent,
      // An operation is one step of its own; typing joins the typing around it.
      ...(typedRow === undefined && { annotations: isolateHistory.of("full") }),
    });
  }

  /** The widget was handed the text `source` (an undo, or an edit outside the widget). */
  sync(source: string, from: number): void {
    this.dom.dataset.tableFrom = String(from);
    if (source === this.source) return;
    const model = readableTable(source);
    if (!model) return;
    const old = this.model;
    this.model = model;
    this.source = source;
    this.dom.dataset.src = source;
    this.canonical = writeTableSource(model) === source;
    const focused = this.focusedCell();
    if (sameShape(old, model)) {
      model.rows.forEach((row, r) =>
        row.forEach((text, c) => {
          if (old.rows[r]![c] === text) return;
          const cell = this.cells.get(cellKey(r, c));
          if (cell) renderCell(cell, text, cell === focused, this.inline);
        }),
      );
      if (focused) this.placeCaret(focused, Number.MAX_SAFE_INTEGER);
      return;
    }
    this.rerender();
    if (focused) this.focusCell(...this.current);
  }

  // ---- rendering and focus ----

  rerender(): void {
    this.cells.clear();
    const table = tableElement(this.model, this.cells, this.inline);
    this.table.replaceWith(table);
    this.table = table;
    this.overflow.watch(table);
    this.registerSpelling();
    this.current = [
      Math.min(this.current[0], rowCount(this.model) - 1),
      Math.min(this.current[1], colCount(this.model) - 1),
    ];
    this.paintSelection();
  }

  cellAt(r: number, c: number): HTMLElement | undefined {
    const [or, oc] = originOf(this.model, r, c);
    return this.cells.get(cellKey(or, oc));
  }

  private focusedCell(): HTMLElement | null {
    const active = document.activeElement;
    return active instanceof HTMLElement &&
      this.table.contains(active) &&
      active.dataset.tableRow
      ? active
      : null;
  }

  private cellOf(target: EventTarget | null): CellHit | null {
    if (!(target instanceof Node)) return null;
    const element = target instanceof Element ? target : target.parentElement;
    const cell = element?.closest<HTMLElement>("[data-table-row]");
    if (!cell || !this.table.contains(cell)) return null;
    return {
      cell,
      r: Number(cell.dataset.tableRow),
      c: Number(cell.dataset.tableCol),
    };
  }

  /** Focuses the cell covering (r, c) with the caret at the end of its content, or at `at`. */
  focusCell(r: number, c: number, at = Number.MAX_SAFE_INTEGER): void {
    const cell = this.cellAt(r, c);
    if (!cell) return;
    cell.focus({ preventScroll: true });
    cell.scrollIntoView({ block: "nearest", inline: "nearest" });
    this.placeCaret(cell, at);
  }

  private placeCaret(cell: HTMLElement, from: number, to = from) {
    const source = readCellSource(cell);
    const a = domPositionAt(cell, Math.min(from, source.length));
    const b = domPositionAt(cell, Math.min(to, source.length));
    const selection = window.getSelection();
    selection?.setBaseAndExtent(a.node, a.offset, b.node, b.offset);
  }

  /** The cell's text selection as source offsets. */
  cellSelection(cell: HTMLElement): CellEdit {
    const source = readCellSource(cell);
    const selection = window.getSelection();
    if (!selection?.anchorNode || !cell.contains(selection.anchorNode))
      return { source, from: source.length, to: source.length };
    const a = sourceOffsetAt(
      cell,
      selection.anchorNode,
      selection.anchorOffset,
    );
    const b = sourceOffsetAt(cell, selection.focusNode!, selection.focusOffset);
    return { source, from: Math.min(a, b), to: Math.max(a, b) };
  }

  private onFocusIn(event: FocusEvent) {
    const hit = this.cellOf(event.target);
    if (!hit) return;
    this.focused = true;
    this.current = [hit.r, hit.c];
    this.dom.classList.add("cm-table-focused");
    renderCell(hit.cell, this.model.rows[hit.r]![hit.c]!, true, this.inline);
    const point = this.pressPoint;
    this.pressPoint = null;
    const range = point && document.caretRangeFromPoint?.(point.x, point.y);
    if (range && hit.cell.contains(range.startContainer))
      window
        .getSelection()
        ?.setBaseAndExtent(
          range.startContainer,
          range.startOffset,
          range.startContainer,
          range.startOffset,
        );
    else this.placeCaret(hit.cell, Number.MAX_SAFE_INTEGER);
    this.updateTools();
  }

  private onFocusOut(event: FocusEvent) {
    const hit = this.cellOf(event.target);
    if (hit)
      renderCell(hit.cell, this.model.rows[hit.r]![hit.c]!, false, this.inline);
    const next = event.relatedTarget;
    if (!(next instanceof Node) || !this.dom.contains(next)) {
      if (this.dom.isConnected) this.focused = false;
      this.dom.classList.remove("cm-table-focused");
      this.setSelection(null);
    }
  }

  private updateTools() {
    const rect = this.rect();
    updateToolbar(
      this.toolbar,
      canMerge(this.selection),
      canUnmerge(this.model, rect),
    );
  }

  // ---- spelling ----

  /** Tells the spell checker where each cell is and how to replace a word in it. */
  private registerSpelling(): void {
    for (const [key, cell] of this.cells) {
      const [r, c] = key.split(",").map(Number) as [number, number];
      const table = this;
      registerSpellCell(cell, {
        get widgetPos() {
          return table.position();
        },
        row: r,
        column: c,
        replace: (offset, word, replacement) =>
          this.replaceWord(cell, r, c, offset, word, replacement),
      });
    }
  }

  /**
   * Replaces the word found `offset` characters into the cell's shown text:
   * the same occurrence of the word in the cell's source, its marks kept.
   */
  private replaceWord(
    cell: HTMLElement,
    r: number,
    c: number,
    offset: number,
    word: string,
    replacement: string,
  ): boolean {
    if (!cell.isConnected || !this.stillInPlace()) return false;
    const shown = shownText(cell);
    if (shown.slice(offset, offset + word.length) !== word) return false;
    const occurrence = wordStarts(
      shown.slice(0, offset + word.length),
      word,
    ).length;
    const source = this.model.rows[r]?.[c] ?? "";
    const at = wordStarts(source, word)[occurrence - 1];
    if (at === undefined) return false;
    const next =
      source.slice(0, at) + replacement + source.slice(at + word.length);
    this.setCell(r, c, next);
    renderCell(cell, next, cell === this.focusedCell(), this.inline);
    this.write("input.replace", r);
    return true;
  }

  // ---- typing ----

  private setCell(r: number, c: number, text: string) {
    const rows = this.model.rows.map((row, i) =>
      i === r ? row.map((cell, j) => (j === c ? text : cell)) : row,
    );
    this.model = { ...this.model, rows };
  }

  private onInput(event: Event) {
    const hit = this.cellOf(event.target);
    if (!hit) return;
    if (this.composing) return;
    const edit = this.cellSelection(hit.cell);
    this.applyEdit(hit.cell, hit.r, hit.c, edit);
  }

  /** Puts an edited cell source into the model, shows it and writes its row back. */
  applyEdit(cell: HTMLElement, r: number, c: number, edit: CellEdit) {
    this.setCell(r, c, edit.source);
    renderCell(cell, edit.source, true, this.inline);
    this.placeCaret(cell, edit.from, edit.to);
    this.write("input.type", r);
  }

  // ---- keys ----

  private onKeyDown(event: KeyboardEvent) {
    const hit = this.cellOf(event.target);
    if (!hit || event.isComposing) return;
    const mod = (event.ctrlKey || event.metaKey) && !event.altKey;
    const key = event.key;
    const handled = (fn: () => void) => {
      event.preventDefault();
      event.stopPropagation();
      fn();
    };
    if (
      this.selection &&
      ["Tab", "Enter", "ArrowDown", "ArrowUp"].includes(key)
    )
      this.setSelection(null);
    if (mod) {
      const lower = key.toLowerCase();
      if (lower === "z" && !event.shiftKey)
        return handled(() => undo(this.view));
      if (lower === "y" || (lower === "z" && event.shiftKey))
        return handled(() => redo(this.view));
      if (lower === "a") return handled(() => this.selectAllKey(hit.cell));
      if (lower === "x" && event.shiftKey)
        return handled(() => this.format(hit, "~~"));
      const mark = FORMAT_KEYS[lower];
      if (mark && !event.shiftKey) return handled(() => this.format(hit, mark));
      if (key === "Enter") return handled(() => this.moveDown(hit.r, hit.c));
      return;
    }
    if (event.altKey) return;
    switch (key) {
      case "Tab":
        return handled(() =>
          event.shiftKey
            ? this.previousCell(hit.r, hit.c)
            : this.nextCell(hit.r, hit.c),
        );
      case "Enter":
        return handled(() =>
          this.applyEdit(
            hit.cell,
            hit.r,
            hit.c,
            replaceSelection(this.cellSelection(hit.cell), "<br>"),
          ),
        );
      case "ArrowDown":
        if (event.shiftKey) return;
        return handled(() => this.moveDown(hit.r, hit.c));
      case "ArrowUp":
        if (event.shiftKey) return;
        return handled(() => this.moveUp(hit.r, hit.c));
      case "Escape":
        return handled(() =>
          this.selection ? this.setSelection(null) : this.leave("down"),
        );
      case "Delete":
      case "Backspace":
        if (this.selection) return handled(() => this.clearSelected());
        return;
    }
    if (this.selection && key.length === 1) this.setSelection(null);
  }

  private format(
    hit: { cell: HTMLElement; r: number; c: number },
    mark: string,
  ) {
    this.applyEdit(
      hit.cell,
      hit.r,
      hit.c,
      toggleMark(this.cellSelection(hit.cell), mark),
    );
  }

  private selectAllKey(cell: HTMLElement) {
    if (this.selection) return this.selectAll();
    const edit = this.cellSelection(cell);
    if (edit.from === 0 && edit.to === edit.source.length && edit.source !== "")
      return this.selectAll();
    if (edit.source === "") return this.selectAll();
    this.placeCaret(cell, 0, edit.source.length);
  }

  /** Non-covered cells in reading order. */
  private readingOrder(): Cell[] {
    const out: Cell[] = [];
    this.model.rows.forEach((row, r) =>
      row.forEach((_, c) => {
        if (!isCovered(this.model, r, c)) out.push([r, c]);
      }),
    );
    return out;
  }

  private nextCell(r: number, c: number) {
    const order = this.readingOrder();
    const i = order.findIndex(([a, b]) => a === r && b === c);
    const next = order[i + 1];
    if (next) return this.focusCell(...next);
    const grown = insertRow(this.model, rowCount(this.model));
    if (!grown) return;
    this.apply(grown, [rowCount(grown) - 1, 0]);
  }

  private previousCell(r: number, c: number) {
    const order = this.readingOrder();
    const i = order.findIndex(([a, b]) => a === r && b === c);
    if (i > 0) this.focusCell(...order[i - 1]!);
  }

  private moveDown(r: number, c: number) {
    const below = r + Math.max(1, spanAt(this.model, r, c)[0]);
    if (below >= rowCount(this.model)) this.leave("down");
    else this.focusCell(below, c);
  }

  private moveUp(r: number, c: number) {
    if (r === 0) this.leave("up");
    else this.focusCell(r - 1, c);
  }

  /** Gives the focus back to the editor on the line after (or before) the table. */
  leave(direction: "up" | "down"): void {
    const from = this.position();
    if (from < 0) return;
    const to = from + this.source.length;
    const { doc } = this.view.state;
    this.setSelection(null);
    this.view.focus();
    if (direction === "down") {
      if (to >= doc.length)
        this.view.dispatch({
          changes: { from: to, insert: "\n" },
          selection: { anchor: to + 1 },
          scrollIntoView: true,
          userEvent: "input",
        });
      else
        this.view.dispatch({
          selection: { anchor: to + 1 },
          scrollIntoView: true,
        });
    } else if (from === 0)
      this.view.dispatch({
        changes: { from: 0, insert: "\n" },
        selection: { anchor: 0 },
        scrollIntoView: true,
        userEvent: "input",
      });
    else
      this.view.dispatch({
        selection: { anchor: from - 1 },
        scrollIntoView: true,
      });
  }

  // ---- grid selection ----

  /** The grid selection, else the current cell's area. */
  rect(): GridRect {
    if (this.selection) return this.selection;
    const [r, c] = originOf(this.model, ...this.current);
    const [rs, cs] = spanAt(this.model, r, c);
    return {
      r1: r,
      c1: c,
      r2: r + Math.max(rs, 1) - 1,
      c2: c + Math.max(cs, 1) - 1,
    };
  }

  setSelection(selection: GridRect | null): void {
    this.selection =
      selection && rectCells(growOverMerges(this.model, selection)) > 0
        ? growOverMerges(this.model, selection)
        : null;
    this.paintSelection();
    this.updateTools();
  }

  selectAll(): void {
    this.setSelection(
      rectOf(0, 0, rowCount(this.model) - 1, colCount(this.model) - 1),
    );
  }

  private paintSelection() {
    const g = this.selection;
    this.dom.classList.toggle("cm-table-grid-selection", g !== null);
    for (const cell of this.cells.values()) {
      const r = Number(cell.dataset.tableRow);
      const c = Number(cell.dataset.tableCol);
      const inside = g !== null && rectContains(g, r, c);
      cell.classList.toggle("cm-table-cell-selected", inside);
      if (!inside) delete cell.dataset.fill;
      else {
        const [ar, ac] = this.anchor;
        cell.dataset.fill =
          c < ac ? "left" : c > ac ? "right" : r < ar ? "top" : "bottom";
      }
    }
  }

  /** Empties every grid-selected cell. */
  clearSelected(): void {
    if (!this.selection) return;
    this.apply(
      clearCells(this.model, this.selection),
      this.current,
      this.selection,
    );
  }

  private onMouseDown(event: MouseEvent) {
    const target = event.target as Element;
    const selector = target.closest<HTMLElement>(".cm-table-selector");
    if (selector) return this.selectorPress(event, selector);
    const hit = this.cellOf(target);
    if (!hit) return;
    if (event.button === 2) {
      if (!this.selection || !rectContains(this.selection, hit.r, hit.c))
        this.setSelection(null);
      return;
    }
    if (event.button !== 0) return;
    if (event.shiftKey) {
      event.preventDefault();
      const [ar, ac] = this.current;
      this.anchor = [ar, ac];
      this.setSelection(rectOf(ar, ac, hit.r, hit.c));
      return;
    }
    this.setSelection(null);
    this.pressed = [hit.r, hit.c];
    this.anchor = [hit.r, hit.c];
    if (document.activeElement !== hit.cell)
      this.pressPoint = { x: event.clientX, y: event.clientY };
    this.trackPointer((move) => {
      const over = this.cellOf(
        document.elementFromPoint(move.clientX, move.clientY),
      );
      if (!over || !this.pressed) return;
      if (
        over.r === this.pressed[0] &&
        over.c === this.pressed[1] &&
        !this.selection
      )
        return;
      this.dom.classList.add("cm-table-dragging");
      window.getSelection()?.removeAllRanges();
      this.setSelection(
        rectOf(this.pressed[0], this.pressed[1], over.r, over.c),
      );
    });
  }

  private selectorPress(event: MouseEvent, selector: HTMLElement) {
    event.preventDefault();
    if (event.button !== 0) return;
    const kind = selector.dataset.select;
    const index = Number(selector.dataset.index ?? 0);
    const lastRow = rowCount(this.model) - 1;
    const lastCol = colCount(this.model) - 1;
    if (!this.focusedCell()) this.focusCell(...this.current);
    if (kind === "all") return this.selectAll();
    const from = event.shiftKey
      ? kind === "col"
        ? this.anchor[1]
        : this.anchor[0]
      : index;
    const select = (to: number) =>
      this.setSelection(
        kind === "col"
          ? rectOf(0, from, lastRow, to)
          : rectOf(from, 0, to, lastCol),
      );
    if (!event.shiftKey) this.anchor = kind === "col" ? [0, index] : [index, 0];
    select(index);
    if (
      !event.shiftKey &&
      this.moves.arm(event, kind === "col" ? "col" : "row", index)
    )
      return;
    this.trackPointer((move) => {
      const over = (
        document.elementFromPoint(move.clientX, move.clientY) as Element | null
      )?.closest<HTMLElement>(`.cm-table-selector[data-select="${kind}"]`);
      if (over && this.dom.contains(over)) select(Number(over.dataset.index));
    });
  }

  /** Follows the pointer until the button is released. */
  trackPointer(
    onMove: (event: MouseEvent) => void,
    onUp?: (event: MouseEvent) => void,
  ): void {
    const move = (event: MouseEvent) => onMove(event);
    const up = (event: MouseEvent) => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      this.dom.classList.remove("cm-table-dragging");
      this.pressed = null;
      onUp?.(event);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  }

  // ---- clipboard ----

  private onCopy(event: ClipboardEvent, cut: boolean) {
    const data = event.clipboardData;
    if (!data) return;
    const hit = this.cellOf(event.target);
    if (this.selection) {
      const text = gridText(this.model, this.selection);
      event.preventDefault();
      data.setData("text/plain", text);
      data.setData("text/html", gridHtml(this.model, this.selection));
      // Clear only what surely reached the clipboard.
      if (cut && data.getData("text/plain") === text) this.clearSelected();
      return;
    }
    const selection = window.getSelection();
    if (hit && selection?.isCollapsed) {
      event.preventDefault();
      data.setData(
        "text/plain",
        this.model.rows[hit.r]![hit.c]!.replace(/<br\s*\/?>/gi, " "),
      );
      return;
    }
    if (hit) {
      const edit = this.cellSelection(hit.cell);
      event.preventDefault();
      data.setData("text/plain", edit.source.slice(edit.from, edit.to));
      if (
        cut &&
        data.getData("text/plain") === edit.source.slice(edit.from, edit.to)
      )
        this.applyEdit(hit.cell, hit.r, hit.c, replaceSelection(edit, ""));
    }
  }

  /** Pastes clipboard data at the grid selection or cell (r, c); false when it is no grid. */
  pasteData(html: string, text: string, r: number, c: number): boolean {
    const data = pastedGrid(html, text, this.selection !== null);
    if (!data) return false;
    const [tr, tc] = this.selection
      ? [this.selection.r1, this.selection.c1]
      : [r, c];
    const result = pasteGrid(this.model, data, tr, tc, this.selection);
    if (!result) {
      void showMessage("Paste", LIMIT_MESSAGE, "warning");
      return true;
    }
    this.anchor = [tr, tc];
    this.apply(result.table, [tr, tc], result.area);
    return true;
  }

  /**
   * Pastes a grid at the selection or the hit cell; data that is no grid
   * goes into the cell in place of `edit` (its text selection), on one line.
   */
  pasteInto(
    hit: CellHit | null,
    html: string,
    text: string,
    edit = hit && this.cellSelection(hit.cell),
  ): void {
    const [r, c] = hit ? [hit.r, hit.c] : this.current;
    if (this.pasteData(html, text, r, c) || !hit || !edit) return;
    const plain = text.replace(/\s*\r?\n\s*/g, " ");
    this.applyEdit(hit.cell, hit.r, hit.c, replaceSelection(edit, plain));
  }

  private onPaste(event: ClipboardEvent) {
    const data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    event.stopPropagation();
    this.pasteInto(
      this.cellOf(event.target),
      data.getData("text/html"),
      data.getData("text/plain"),
    );
  }

  // ---- operations ----

  /** Takes `next` as the model, redraws, writes it back and focuses `focus`. */
  apply(
    next: TableModel,
    focus: Cell,
    selection: GridRect | null = null,
  ): void {
    this.model = next;
    this.current = focus;
    this.selection = selection;
    this.rerender();
    this.write("input.table");
    this.focusCell(...focus);
    this.setSelection(selection);
  }

  canDeleteRow(): boolean {
    return canDeleteRow(this.model, this.rect().r1);
  }

  canDeleteCol(): boolean {
    return canDeleteColumn(this.model);
  }

  /** Runs a toolbar or context-menu operation on the grid selection or current cell. */
  run(action: TableAction): void {
    const t = this.model;
    const g = this.rect();
    const [r, c] = originOf(t, ...this.current);
    const [rs, cs] = spanAt(t, r, c);
    const keep = (
      next: TableModel | null,
      focus: Cell = [r, c],
      selection: GridRect | null = null,
    ) => {
      if (next) this.apply(next, focus, selection);
    };
    switch (action) {
      case "align-left":
      case "align-center":
      case "align-right":
        return keep(
          alignCells(t, g, action.slice(6) as "left"),
          [r, c],
          this.selection,
        );
      case "row-above": {
        const at = Math.max(1, r);
        return keep(insertRow(t, at), [at, c]);
      }
      case "row-below":
        return keep(insertRow(t, r + rs), [r + rs, c]);
      case "col-left":
        return keep(insertColumn(t, c), [r, c]);
      case "col-right":
        return keep(insertColumn(t, c + cs), [r, c + cs]);
      case "merge":
        return keep(mergeCells(t, g), [g.r1, g.c1]);
      case "unmerge":
        return keep(unmergeCells(t, g), [g.r1, g.c1]);
      case "del-row": {
        const next = deleteRow(t, r);
        return keep(next, [Math.min(r, rowCount(t) - 2), c]);
      }
      case "del-col": {
        const next = deleteColumn(t, c);
        return keep(next, [r, Math.max(0, Math.min(c, colCount(t) - 2))]);
      }
      case "dist-rows":
      case "dist-cols":
        return keep(this.distributed(action), [r, c], this.selection);
      case "delete":
        return this.deleteTable();
    }
  }

  private distributed(action: "dist-rows" | "dist-cols"): TableModel {
    const rows = action === "dist-rows";
    const g = this.selection;
    const spread = g && (rows ? g.r2 > g.r1 : g.c2 > g.c1);
    const first = spread ? (rows ? g.r1 : g.c1) : 0;
    const last = spread
      ? rows
        ? g.r2
        : g.c2
      : (rows ? rowCount(this.model) : colCount(this.model)) - 1;
    const selectors = rows
      ? [
          ...this.table.tBodies[0]!.parentElement!.querySelectorAll<HTMLElement>(
            "tr:not(.cm-table-selector-row) > .cm-table-selector-cell",
          ),
        ]
      : [
          ...this.table.querySelectorAll<HTMLElement>(
            ".cm-table-selector-row > .cm-table-selector-cell",
          ),
        ].slice(1);
    const sizes = selectors
      .slice(first, last + 1)
      .map((el) =>
        rows
          ? el.getBoundingClientRect().height
          : el.getBoundingClientRect().width,
      );
    const average = Math.round(
      sizes.reduce((a, b) => a + b, 0) / Math.max(1, sizes.length),
    );
    return setSizes(
      this.model,
      rows ? "heights" : "cols",
      first,
      last,
      average,
    );
  }

  private deleteTable() {
    const from = this.position();
    if (!this.stillInPlace(from)) return;
    const { doc } = this.view.state;
    const to = from + this.source.length;
    const end = to < doc.length ? to + 1 : to;
    this.view.focus();
    this.view.dispatch({
      changes: { from, to: end },
      selection: { anchor: from },
      userEvent: "delete",
    });
  }

  /** The current or given size written back after a resize. */
  resized(kind: "cols" | "heights", index: number, size: number): void {
    const next = setSizes(this.model, kind, index, index, size);
    if ((this.model[kind][index] ?? 0) === Math.round(size)) return;
    this.apply(next, this.current, this.selection);
  }

  // ---- events ----

  private listen() {
    const on = <K extends keyof HTMLElementEventMap>(
      type: K,
      handler: (event: HTMLElementEventMap[K]) => void,
    ) => {
      this.dom.addEventListener(type, handler);
      this.cleanups.push(() => this.dom.removeEventListener(type, handler));
    };
    on("focusin", (e) => this.onFocusIn(e));
    on("focusout", (e) => this.onFocusOut(e));
    on("input", (e) => this.onInput(e));
    on("compositionstart", () => (this.composing = true));
    on("compositionend", (e) => {
      this.composing = false;
      this.onInput(e);
    });
    on("keydown", (e) => this.onKeyDown(e));
    on("mousedown", (e) => this.onMouseDown(e));
    on("copy", (e) => this.onCopy(e, false));
    on("cut", (e) => this.onCopy(e, true));
    on("paste", (e) => this.onPaste(e));
    on("drop", (e) => {
      if (!this.cellOf(e.target)) return;
      e.preventDefault();
    });
    on("beforeinput", (e) => {
      // Formatting the browser would add as HTML is refused; text goes through the model.
      if (e.inputType.startsWith("format") || e.inputType === "insertFromDrop")
        e.preventDefault();
    });
  }

  destroy(): void {
    if (this.focused && !this.dom.isConnected)
      handFocusOver(
        this.view,
        Number(this.dom.dataset.tableFrom ?? 0),
        this.current,
      );
    this.moves.destroy();
    this.overflow.destroy();
    for (const cleanup of this.cleanups) cleanup();
    views.delete(this.dom);
  }

  /** Re-reads a cell after an outside edit of its DOM (spell-check replacement and the like). */
  cellEdited(cell: HTMLElement): void {
    const hit = this.cellOf(cell);
    if (hit) this.applyEdit(cell, hit.r, hit.c, this.cellSelection(cell));
  }

  /** The rows of a cell element, for callers holding only the element. */
  hitOf(element: Element) {
    return this.cellOf(element);
  }
}

/** The cell's text as read, without the syntax marks shown while it is edited. */
function shownText(cell: HTMLElement): string {
  const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
  let text = "";
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    if (!node.parentElement?.closest(".cm-md-mark"))
      text += (node as Text).data;
  return text;
}

/** Where `word` stands as a whole word in `text`. */
function wordStarts(text: string, word: string): number[] {
  const escaped = word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const pattern = new RegExp(
    `(?<![\\p{L}\\p{N}_'])${escaped}(?![\\p{L}\\p{N}_])`,
    "gu",
  );
  return [...text.matchAll(pattern)].map((match) => match.index);
}
