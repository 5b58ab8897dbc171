/** The widgets that draw formulas in the note. */
import { EditorView, WidgetType } from "@codemirror/view";
import { loadedKatex, redrawWhenKatexLoads } from "./katexLoader";
import { renderTexInto } from "./mathRender";

export const EMPTY_FORMULA = "‹ Empty Mathematical Formula ›";
export const EMPTY_INPUT = "Input Math...";
const PREVIEW_DELAY_MS = 120;

function box(className: string, text: string): HTMLElement {
  const element = document.createElement("div");
  element.className = className;
  element.textContent = text;
  return element;
}

/**
 * Draws `tex` into `element`: with KaTeX once it is there, else as its
 * source, asking for the preview to be drawn again when KaTeX arrives.
 */
function typeset(
  view: EditorView,
  element: HTMLElement,
  tex: string,
  display: boolean,
) {
  const katex = loadedKatex();
  if (katex) renderTexInto(katex, element, tex, display);
  else {
    element.textContent = tex;
    redrawWhenKatexLoads(view);
  }
}

/**
 * A formula drawn in place of its source. A block over several lines knows
 * how far from its start its second line begins: a press puts the caret there.
 */
export class FormulaWidget extends WidgetType {
  /** Whether KaTeX was there to draw it; one drawn without it is replaced once it loads. */
  readonly typeset = loadedKatex() !== null;

  constructor(
    readonly tex: string,
    readonly display: boolean,
    readonly caretOffset: number | null = null,
  ) {
    super();
  }

  override eq(other: FormulaWidget) {
    return (
      other.tex === this.tex &&
      other.display === this.display &&
      other.caretOffset === this.caretOffset &&
      other.typeset === this.typeset
    );
  }

  toDOM(view: EditorView) {
    const element = document.createElement(this.display ? "div" : "span");
    element.className = this.display ? "cm-math cm-math-display" : "cm-math";
    if (this.caretOffset !== null) {
      element.classList.add("cm-math-rendered");
      element.title = "Click to edit formula";
      element.dataset.caretOffset = String(this.caretOffset);
    }
    if (this.display && this.tex.trim() === "") {
      element.classList.add("cm-math-empty-block");
      element.append(
        box("cm-math-empty-input", EMPTY_INPUT),
        box("cm-math-empty", EMPTY_FORMULA),
      );
    } else typeset(view, element, this.tex, this.display);
    return element;
  }

  override ignoreEvent() {
    return false;
  }
}

const pendingRender = new WeakMap<HTMLElement, number>();

/** The live rendering under a formula block being edited; redrawn a moment after typing stops. */
export class FormulaPreviewWidget extends WidgetType {
  readonly typeset = loadedKatex() !== null;

  constructor(readonly tex: string) {
    super();
  }

  override eq(other: FormulaPreviewWidget) {
    return other.tex === this.tex && other.typeset === this.typeset;
  }

  private fill(view: EditorView, element: HTMLElement) {
    const empty = this.tex === "";
    element.className = empty
      ? "cm-math-editor-preview cm-math-editor-preview-empty"
      : "cm-math-editor-preview";
    if (empty) element.textContent = EMPTY_FORMULA;
    else typeset(view, element, this.tex, true);
  }

  toDOM(view: EditorView) {
    const element = document.createElement("span");
    this.fill(view, element);
    return element;
  }

  override updateDOM(element: HTMLElement, view: EditorView) {
    clearTimeout(pendingRender.get(element));
    pendingRender.set(
      element,
      window.setTimeout(() => this.fill(view, element), PREVIEW_DELAY_MS),
    );
    return true;
  }

  override destroy(element: HTMLElement) {
    clearTimeout(pendingRender.get(element));
  }
}

/** A press on a rendered formula block puts the caret on its second line. */
export const formulaBlockClicks = EditorView.domEventHandlers({
  mousedown(event, view) {
    if (event.button !== 0 || !(event.target instanceof Element)) return false;
    const element = event.target.closest<HTMLElement>(".cm-math-rendered");
    if (!element) return false;
    const offset = Number(element.dataset.caretOffset ?? 0);
    const target = Math.min(
      view.posAtDOM(element) + offset,
      view.state.doc.length,
    );
    event.preventDefault();
    view.dispatch({
      selection: { anchor: target },
      effects: EditorView.scrollIntoView(target),
      userEvent: "select",
    });
    view.focus();
    return true;
  },
});
