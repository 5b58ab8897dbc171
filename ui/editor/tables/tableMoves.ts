/**
 * Pointer work on a table widget: moving a row or column by dragging its
 * selector, and resizing a column or row by dragging its border.
 */
import { motionReduced } from "../../controls/motion";
import { colCount, rowCount } from "./tableModel";
import { moveColumn, moveRow } from "./tableOps";
import type { TableView } from "./tableView";

const MOVE_THRESHOLD = 4;
const EDGE_GRAB = 4;
const EDGE_DELAY_MS = 200;
const MIN_WIDTH = 32;
const MIN_HEIGHT = 24;
/** How long a released row or column takes to settle into its slot. */
const SETTLE_MS = 220;

type Kind = "col" | "row";

interface Border {
  readonly kind: Kind;
  readonly index: number;
}

export class TableMoves {
  private hoverTimer = 0;
  private border: Border | null = null;
  private resizing = false;
  private cancelMove: (() => void) | null = null;
  private settleTimer = 0;
  private readonly cleanups: (() => void)[] = [];

  constructor(private readonly table: TableView) {
    const wrap = table.dom;
    const hover = (event: MouseEvent) => this.hover(event);
    const press = (event: MouseEvent) => this.press(event);
    const leave = () => this.showBorder(null);
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape" && this.cancelMove) {
        event.preventDefault();
        event.stopPropagation();
        this.cancelMove();
      }
    };
    wrap.addEventListener("mousemove", hover);
    wrap.addEventListener("mousedown", press, true);
    wrap.addEventListener("mouseleave", leave);
    window.addEventListener("keydown", key, true);
    this.cleanups.push(
      () => wrap.removeEventListener("mousemove", hover),
      () => wrap.removeEventListener("mousedown", press, true),
      () => wrap.removeEventListener("mouseleave", leave),
      () => window.removeEventListener("keydown", key, true),
    );
  }

  destroy(): void {
    clearTimeout(this.hoverTimer);
    clearTimeout(this.settleTimer);
    for (const cleanup of this.cleanups) cleanup();
  }

  // ---- resizing ----

  /** The border within reach of the pointer: a cell's right or bottom edge, or the left or top edge past the first. */
  private borderAt(event: MouseEvent): Border | null {
    const cell = (event.target as Element).closest<HTMLTableCellElement>(
      "[data-table-row]",
    );
    if (!cell || !this.table.dom.contains(cell)) return null;
    const box = cell.getBoundingClientRect();
    const r = Number(cell.dataset.tableRow);
    const c = Number(cell.dataset.tableCol);
    if (box.right - event.clientX <= EDGE_GRAB)
      return { kind: "col", index: c + cell.colSpan - 1 };
    if (event.clientX - box.left <= EDGE_GRAB && c > 0)
      return { kind: "col", index: c - 1 };
    if (box.bottom - event.clientY <= EDGE_GRAB)
      return { kind: "row", index: r + cell.rowSpan - 1 };
    if (event.clientY - box.top <= EDGE_GRAB && r > 0)
      return { kind: "row", index: r - 1 };
    return null;
  }

  private selector(border: Border): HTMLElement | null {
    const { dom } = this.table;
    if (border.kind === "col")
      return (
        dom.querySelector<HTMLElement>(
          `.cm-table-selector[data-select="col"][data-index="${border.index}"]`,
        )?.parentElement ?? null
      );
    return (
      dom.querySelector<HTMLElement>(
        `.cm-table-selector[data-select="row"][data-index="${border.index}"]`,
      )?.parentElement ?? null
    );
  }

  private showBorder(border: Border | null) {
    const { dom, edge, scroll } = this.table;
    this.border = border;
    dom.classList.toggle("cm-table-resize-col", border?.kind === "col");
    dom.classList.toggle("cm-table-resize-row", border?.kind === "row");
    edge.classList.toggle("on", border !== null);
    const selector = border && this.selector(border);
    if (!border || !selector) return;
    const box = selector.getBoundingClientRect();
    const outer = scroll.getBoundingClientRect();
    const table = scroll.querySelector("table")!.getBoundingClientRect();
    if (border.kind === "col")
      Object.assign(edge.style, {
        left: `${box.right - outer.left + scroll.scrollLeft - 1}px`,
        top: `${table.top - outer.top}px`,
        width: "2px",
        height: `${table.height}px`,
      });
    else
      Object.assign(edge.style, {
        left: `${table.left - outer.left + scroll.scrollLeft}px`,
        top: `${box.bottom - outer.top - 1}px`,
        width: `${table.width}px`,
        height: "2px",
      });
  }

  private hover(event: MouseEvent) {
    if (event.buttons !== 0 || this.resizing) return;
    const border = this.borderAt(event);
    clearTimeout(this.hoverTimer);
    if (!border) {
      if (this.border) this.showBorder(null);
      return;
    }
    if (this.border?.kind === border.kind && this.border.index === border.index)
      return;
    this.hoverTimer = window.setTimeout(
      () => this.showBorder(border),
      EDGE_DELAY_MS,
    );
  }

  private press(event: MouseEvent) {
    const border = this.border;
    if (event.button !== 0 || !border) return;
    event.preventDefault();
    event.stopPropagation();
    const selector = this.selector(border);
    if (!selector) return;
    const horizontal = border.kind === "col";
    const scale =
      selector.getBoundingClientRect().width /
        Math.max(1, selector.offsetWidth) || 1;
    const start = horizontal ? selector.offsetWidth : selector.offsetHeight;
    const origin = horizontal ? event.clientX : event.clientY;
    const minimum = horizontal ? MIN_WIDTH : MIN_HEIGHT;
    let size = start;
    this.resizing = true;
    const targets = [selector, ...this.spanningOne(border)];
    this.table.trackPointer(
      (move) => {
        size = Math.max(
          minimum,
          start + ((horizontal ? move.clientX : move.clientY) - origin) / scale,
        );
        for (const el of targets)
          el.style[horizontal ? "width" : "height"] = `${size}px`;
        this.showBorder(border);
      },
      () => {
        this.resizing = false;
        this.showBorder(null);
        if (size !== start)
          this.table.resized(
            horizontal ? "cols" : "heights",
            border.index,
            size,
          );
      },
    );
  }

  /** The cells of the border's column (row) that do not span others. */
  private spanningOne(border: Border): HTMLElement[] {
    const attribute =
      border.kind === "col" ? "data-table-col" : "data-table-row";
    return [
      ...this.table.dom.querySelectorAll<HTMLTableCellElement>(
        `[${attribute}="${border.index}"]`,
      ),
    ].filter(
      (cell) => (border.kind === "col" ? cell.colSpan : cell.rowSpan) === 1,
    );
  }

  // ---- moving rows and columns ----

  /** Arms a move from a press on a selector; false when that selector cannot move. */
  arm(event: MouseEvent, kind: Kind, index: number): boolean {
    if (event.shiftKey || (kind === "row" && index === 0)) return false;
    const t = this.table;
    const startX = event.clientX;
    const startY = event.clientY;
    let started = false;
    let cancelled = false;
    let slot = index;
    /** The cells of row (column) `i` and its selector cell. */
    const line = (i: number) =>
      [
        ...t.dom.querySelectorAll<HTMLElement>(
          kind === "col"
            ? `[data-table-col="${i}"], .cm-table-selector[data-select="col"][data-index="${i}"]`
            : `[data-table-row="${i}"], .cm-table-selector[data-select="row"][data-index="${i}"]`,
        ),
      ].map((el) =>
        el.classList.contains("cm-table-selector") ? el.parentElement! : el,
      );
    const lifted = () => line(index);
    const translate = (offset: number) =>
      kind === "col" ? `translateX(${offset}px)` : `translateY(${offset}px)`;
    const reset = () => {
      clearTimeout(this.settleTimer);
      t.dom.classList.remove(
        "cm-table-dragging",
        "cm-table-moving-col",
        "cm-table-moving-row",
        "cm-table-settling",
      );
      for (const el of t.dom.querySelectorAll<HTMLElement>(
        ".cm-table-lift, [data-shift]",
      )) {
        el.classList.remove("cm-table-lift");
        el.style.transform = "";
        delete el.dataset.shift;
      }
      this.cancelMove = null;
    };
    /** The middle and size of every row (column) along the drag. */
    const spots = () => {
      const selectors = [
        ...t.dom.querySelectorAll<HTMLElement>(
          `.cm-table-selector[data-select="${kind}"]`,
        ),
      ];
      return selectors.map((el) => {
        const box = el.parentElement!.getBoundingClientRect();
        return kind === "col"
          ? { middle: box.left + box.width / 2, size: box.width }
          : { middle: box.top + box.height / 2, size: box.height };
      });
    };
    let places: { middle: number; size: number }[] = [];
    t.trackPointer(
      (move) => {
        if (cancelled) return;
        const dx = move.clientX - startX;
        const dy = move.clientY - startY;
        if (!started) {
          if (Math.hypot(dx, dy) < MOVE_THRESHOLD) return;
          started = true;
          places = spots();
          t.dom.classList.add(
            "cm-table-dragging",
            kind === "col" ? "cm-table-moving-col" : "cm-table-moving-row",
          );
          for (const el of lifted()) el.classList.add("cm-table-lift");
          this.cancelMove = () => {
            cancelled = true;
            reset();
          };
        }
        const first = kind === "row" ? 1 : 0;
        const last =
          (kind === "col" ? colCount(t.model) : rowCount(t.model)) - 1;
        const pointer = kind === "col" ? move.clientX : move.clientY;
        const own = places[index]!;
        const low = places[first]!.middle - own.middle;
        const high = places[last]!.middle - own.middle;
        const offset = Math.max(
          low,
          Math.min(high, pointer - (kind === "col" ? startX : startY)),
        );
        for (const el of lifted()) el.style.transform = translate(offset);
        // Another row (column) gives way once the dragged one's edge passes its middle.
        const leading =
          own.middle + offset + Math.sign(offset) * (own.size / 2);
        slot = index;
        for (let i = first; i <= last; i += 1) {
          if (i < index && leading < places[i]!.middle)
            slot = Math.min(slot, i);
          if (i > index && leading > places[i]!.middle)
            slot = Math.max(slot, i);
        }
        for (let i = first; i <= last; i += 1) {
          if (i === index) continue;
          const shift =
            i > index && i <= slot
              ? -own.size
              : i < index && i >= slot
                ? own.size
                : 0;
          for (const el of line(i)) {
            el.dataset.shift = String(shift);
            el.style.transform = shift === 0 ? "" : translate(shift);
          }
        }
      },
      () => {
        if (!started || cancelled) return;
        const next =
          slot === index
            ? null
            : kind === "col"
              ? moveColumn(t.model, index, slot)
              : moveRow(t.model, index, slot);
        const finish = () => {
          reset();
          if (!next) return;
          const lastRow = rowCount(next) - 1;
          const lastCol = colCount(next) - 1;
          t.apply(
            next,
            kind === "col" ? [0, slot] : [slot, 0],
            kind === "col"
              ? { r1: 0, c1: slot, r2: lastRow, c2: slot }
              : { r1: slot, c1: 0, r2: slot, c2: lastCol },
          );
        };
        if (motionReduced()) return finish();
        // Settles into its slot (or back into its place when the move is refused).
        const own = places[index]!;
        const target = places[next ? slot : index]!;
        const edge = slot > index ? 1 : -1;
        const offset = next
          ? target.middle +
            (edge * target.size) / 2 -
            (own.middle + (edge * own.size) / 2)
          : 0;
        if (!next)
          for (const el of t.dom.querySelectorAll<HTMLElement>("[data-shift]"))
            el.style.transform = "";
        t.dom.classList.add("cm-table-settling");
        for (const el of lifted()) el.style.transform = translate(offset);
        this.settleTimer = window.setTimeout(finish, SETTLE_MS);
      },
    );
    return true;
  }
}
