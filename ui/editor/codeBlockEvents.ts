/**
 * The pointer side of code blocks: a press on a line number selects that
 * line, hovering a block shows its buttons, a sideways wheel scrolls an
 * extended block, and each scroll bar is as wide as its block's widest line.
 */
import { StateEffect, StateField, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type ViewUpdate,
} from "@codemirror/view";
import { codeScrollOffsets, setCodeScroll } from "./codeBlockState";
import { NUMBER_ZONE_PX } from "./codeBlocks";

const WHEEL_LINE_PX = 20;
/** Room beside the widest line of an extended block, in px. */
const SCROLL_SLACK_PX = 46;

function codeLineAt(target: EventTarget | null): HTMLElement | null {
  if (!(target instanceof Element)) return null;
  const line = target.closest<HTMLElement>(".cm-line[data-code-line]");
  return line;
}

function inNumberZone(line: HTMLElement, event: MouseEvent): boolean {
  return event.clientX - line.getBoundingClientRect().left < NUMBER_ZONE_PX;
}

/** The whole line at `lineStart` with its line break, as one selection. */
function selectLine(view: EditorView, lineStart: number) {
  const line = view.state.doc.lineAt(lineStart);
  const head = Math.min(line.to + 1, view.state.doc.length);
  view.dispatch({
    selection: { anchor: line.from, head },
    userEvent: "select.pointer",
  });
  view.focus();
}

function blockSelector(block: string) {
  return `[data-code-block="${CSS.escape(block)}"]`;
}

/** The widest text of an extended block's drawn lines plus room beside it. */
function widestLine(view: EditorView, block: string, bar: HTMLElement): number {
  let widest = bar.clientWidth;
  for (const text of view.contentDOM.querySelectorAll<HTMLElement>(
    `.cm-line${blockSelector(block)} .cm-code-text`,
  ))
    widest = Math.max(
      widest,
      text.getBoundingClientRect().width + SCROLL_SLACK_PX,
    );
  return widest;
}

const setNumberHover = StateEffect.define<number | null>();
const numberHoverLine = Decoration.line({ class: "cm-code-number-hover" });

/** The start of the code line whose number the pointer is over; an edit clears it. */
const numberHover = StateField.define<number | null>({
  create: () => null,
  update(line, tr) {
    for (const effect of tr.effects)
      if (effect.is(setNumberHover)) return effect.value;
    return tr.docChanged ? null : line;
  },
  provide: (field) => [
    EditorView.decorations.from(field, (line) =>
      line === null
        ? Decoration.none
        : Decoration.set(numberHoverLine.range(line)),
    ),
    EditorView.editorAttributes.from(field, (line): Record<string, string> =>
      line === null ? {} : { class: "cm-code-number-pointer" },
    ),
  ],
});

function hoverNumber(view: EditorView, line: number | null) {
  if (view.state.field(numberHover) !== line)
    view.dispatch({ effects: setNumberHover.of(line) });
}

class CodeBlockPointer {
  hovered: string | null = null;

  constructor(readonly view: EditorView) {
    this.measureBars();
  }

  update(update: ViewUpdate) {
    if (
      update.docChanged ||
      update.viewportChanged ||
      update.geometryChanged ||
      update.transactions.some((tr) => tr.effects.length > 0)
    )
      this.measureBars();
    if (this.hovered !== null) this.markHover(this.hovered);
  }

  measureBars() {
    this.view.requestMeasure({
      key: this,
      read: (view) =>
        [
          ...view.contentDOM.querySelectorAll<HTMLElement>(".cm-code-scroll"),
        ].map((bar) => ({
          bar,
          width: widestLine(view, bar.dataset.codeScroll ?? "", bar),
        })),
      write: (bars, view) => {
        const offsets = view.state.field(codeScrollOffsets);
        for (const { bar, width } of bars) {
          const inner = bar.firstElementChild as HTMLElement | null;
          if (inner) inner.style.width = `${width}px`;
          const offset = offsets.get(Number(bar.dataset.codeScroll)) ?? 0;
          if (Math.round(bar.scrollLeft) !== offset) bar.scrollLeft = offset;
        }
      },
    });
  }

  /** Marks the buttons of `block` (found on its first body line) as hovered. */
  markHover(block: string | null) {
    for (const button of this.view.contentDOM.querySelectorAll(
      ".cm-code-hover",
    ))
      if (block === null || blockStartOfButton(button) !== block)
        button.classList.remove("cm-code-hover");
    this.hovered = block;
    if (block === null) return;
    for (const button of this.view.contentDOM.querySelectorAll(
      `.cm-code-first${blockSelector(block)} .cm-code-copy, .cm-code-first${blockSelector(block)} .cm-code-wrap`,
    ))
      button.classList.add("cm-code-hover");
  }

  /** Scrolls an extended block sideways by a wheel movement over it. */
  wheel(event: WheelEvent): boolean {
    const line = codeLineAt(event.target);
    if (!line?.classList.contains("cm-code-extended")) return false;
    const sideways =
      event.deltaX !== 0 ? event.deltaX : event.shiftKey ? event.deltaY : 0;
    if (sideways === 0) return false;
    const step =
      event.deltaMode === WheelEvent.DOM_DELTA_LINE
        ? WHEEL_LINE_PX
        : event.deltaMode === WheelEvent.DOM_DELTA_PAGE
          ? line.clientWidth
          : 1;
    const block = line.dataset.codeBlock ?? "";
    const bar = this.view.contentDOM.querySelector<HTMLElement>(
      `.cm-code-scroll[data-code-scroll="${CSS.escape(block)}"]`,
    );
    const current =
      this.view.state.field(codeScrollOffsets).get(Number(block)) ?? 0;
    const max = bar
      ? bar.scrollWidth - bar.clientWidth
      : Math.max(0, widestLine(this.view, block, line) - line.clientWidth);
    const offset = Math.round(
      Math.min(max, Math.max(0, current + sideways * step)),
    );
    event.preventDefault();
    if (offset !== current)
      this.view.dispatch({
        effects: setCodeScroll.of({ block: Number(block), offset }),
      });
    return true;
  }
}

function blockStartOfButton(button: Element): string | null {
  return button.closest<HTMLElement>(".cm-line")?.dataset.codeBlock ?? null;
}

const pointer = ViewPlugin.fromClass(CodeBlockPointer, {
  eventHandlers: {
    mousedown(event, view) {
      if (event.button !== 0) return false;
      const line = codeLineAt(event.target);
      if (!line || !inNumberZone(line, event)) return false;
      event.preventDefault();
      selectLine(view, view.posAtDOM(line, 0));
      return true;
    },
    mousemove(event) {
      const line = codeLineAt(event.target);
      const block = line?.dataset.codeBlock ?? null;
      if (block !== this.hovered) this.markHover(block);
      hoverNumber(
        this.view,
        line && inNumberZone(line, event) ? this.view.posAtDOM(line, 0) : null,
      );
    },
    mouseleave() {
      this.markHover(null);
      hoverNumber(this.view, null);
    },
    wheel(event) {
      return this.wheel(event);
    },
  },
});

export function codeBlockPointer(): Extension {
  return [pointer, numberHover];
}
