/**
 * The block marker: a small "P" or "H2" button beside the caret's line that
 * selects the caret's block, remembers it and opens the block options menu.
 * Mod-Shift-Enter and Mod-Enter put an empty paragraph before or after the
 * caret's block.
 */
import {
  EditorSelection,
  Prec,
  StateEffect,
  StateField,
  type EditorState,
  type Extension,
  type TransactionSpec,
} from "@codemirror/state";
import {
  EditorView,
  keymap,
  ViewPlugin,
  type PluginValue,
  type ViewUpdate,
} from "@codemirror/view";
import {
  blockAfter,
  blockBefore,
  findBlock,
  levelName,
  type Block,
} from "./blocks";
import { openBlockMenu } from "./insertRequests";
import "../../styles/insert.css";

const MARKER_WIDTH = 30;
const MIN_LEFT = 2;
const MIN_HEIGHT = 24;

const rememberBlock = StateEffect.define<Block | null>();

/**
 * The block the options menu was opened for: it follows edits, and is
 * forgotten once the selection is moved anywhere but over it.
 */
export const rememberedBlock = StateField.define<Block | null>({
  create: () => null,
  update(block, tr) {
    for (const effect of tr.effects)
      if (effect.is(rememberBlock)) return effect.value;
    if (!block) return null;
    const next = tr.docChanged
      ? {
          ...block,
          from: tr.changes.mapPos(block.from, 1),
          to: tr.changes.mapPos(block.to, -1),
        }
      : block;
    if (tr.selection && !tr.docChanged) {
      const { main } = tr.selection;
      if (main.from !== next.from || main.to !== next.to) return null;
    }
    return next;
  },
});

/** Applies a block action to the remembered block; false when the block is forgotten. */
export function runOnRememberedBlock(
  view: EditorView,
  action: (state: EditorState, block: Block) => TransactionSpec,
): boolean {
  const block = view.state.field(rememberedBlock, false);
  if (!block) return false;
  view.dispatch(action(view.state, block), {
    effects: rememberBlock.of(null),
  });
  view.focus();
  return true;
}

class Marker implements PluginValue {
  readonly dom: HTMLButtonElement;
  private readonly reposition = () =>
    this.view.requestMeasure({
      read: () => this.measure(),
      write: (place) => this.place(place),
    });

  constructor(private readonly view: EditorView) {
    const dom = document.createElement("button");
    dom.type = "button";
    dom.className = "qy-btn qy-btn-icon qy-block-marker";
    dom.contentEditable = "false";
    dom.title = "Paragraph or heading options";
    dom.tabIndex = -1;
    dom.addEventListener("mousedown", (event) => event.preventDefault());
    dom.addEventListener("click", () => this.openMenu());
    view.dom.append(dom);
    this.dom = dom;
    view.scrollDOM.addEventListener("scroll", this.reposition, {
      passive: true,
    });
    window.addEventListener("resize", this.reposition);
    this.reposition();
  }

  update(update: ViewUpdate): void {
    if (
      update.docChanged ||
      update.selectionSet ||
      update.viewportChanged ||
      update.geometryChanged
    )
      this.reposition();
  }

  private measure() {
    const { view } = this;
    const head = view.state.selection.main.head;
    const scroller = view.scrollDOM.getBoundingClientRect();
    const editor = view.dom.getBoundingClientRect();
    const content = view.contentDOM.getBoundingClientRect();
    const line = view.lineBlockAt(head);
    const lineTop = view.documentTop + line.top;
    const visible =
      lineTop + line.height > scroller.top && lineTop < scroller.bottom;
    const padding = parseFloat(getComputedStyle(view.contentDOM).paddingLeft);
    const scaleX = view.scaleX || 1;
    const scaleY = view.scaleY || 1;
    return {
      visible,
      left: Math.max(
        MIN_LEFT,
        (content.left - editor.left) / scaleX + padding - MARKER_WIDTH,
      ),
      top: (lineTop - editor.top) / scaleY,
      height: Math.max(MIN_HEIGHT, line.height / scaleY),
      level: findBlockLevel(view.state),
    };
  }

  private place(at: ReturnType<Marker["measure"]>) {
    const { dom } = this;
    dom.hidden = !at.visible;
    if (!at.visible) return;
    dom.style.left = `${at.left}px`;
    dom.style.top = `${at.top}px`;
    dom.style.height = `${at.height}px`;
    const text = at.level > 0 ? `H${at.level}` : "P";
    if (dom.textContent !== text) dom.textContent = text;
    dom.setAttribute("aria-label", `${levelName(at.level)} options`);
  }

  private openMenu() {
    const { view } = this;
    const block = findBlock(view.state);
    view.dispatch({
      selection: EditorSelection.single(block.from, block.to),
      effects: rememberBlock.of(block),
    });
    const box = this.dom.getBoundingClientRect();
    openBlockMenu({ view, at: { x: box.left, y: box.bottom } });
  }

  destroy(): void {
    this.view.scrollDOM.removeEventListener("scroll", this.reposition);
    window.removeEventListener("resize", this.reposition);
    this.dom.remove();
  }
}

/** The heading level of the caret's block; only the caret's line is read for a heading. */
function findBlockLevel(state: EditorState): number {
  const block = findBlock(state);
  return block.kind === "heading" ? block.level : 0;
}

function onCaretBlock(
  action: (state: EditorState, block: Block) => TransactionSpec,
) {
  return (view: EditorView) => {
    view.dispatch(action(view.state, findBlock(view.state)));
    return true;
  };
}

/** The marker and its keys; rich mode only. */
export function blockMarker(): Extension {
  return [
    rememberedBlock,
    ViewPlugin.fromClass(Marker),
    Prec.highest(
      keymap.of([
        { key: "Mod-Shift-Enter", run: onCaretBlock(blockBefore) },
        { key: "Mod-Enter", run: onCaretBlock(blockAfter) },
      ]),
    ),
  ];
}
