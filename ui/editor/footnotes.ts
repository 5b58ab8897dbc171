/**
 * Footnote references: `[^label]` drawn as a superscript label, and a press
 * on one that takes the caret to the note's definition.
 */
import type { Extension, Text } from "@codemirror/state";
import { EditorView, WidgetType } from "@codemirror/view";
import { loadedKatex, redrawWhenKatexLoads } from "./katexLoader";

/** A reference in a line of text; one followed by `:` is a definition instead. */
export const FOOTNOTE_REF = /\[\^([^\]\s]+)\](?!:)/g;

/**
 * The TeX of a label's superscript: numbers as written, other labels by
 * their letters and digits; null for a label without any, which would
 * otherwise vanish.
 */
function footnoteTex(label: string): string | null {
  if (/^\d+$/.test(label)) return `^{${label}}`;
  const text = label.replace(/[^\p{L}\p{N}]/gu, "");
  return text ? `^{\\text{${text}}}` : null;
}

export class FootnoteRefWidget extends WidgetType {
  /** Whether KaTeX was there to draw it; a widget drawn without it is replaced once it loads. */
  readonly typeset = loadedKatex() !== null;

  constructor(readonly label: string) {
    super();
  }
  override eq(other: FootnoteRefWidget) {
    return other.label === this.label && other.typeset === this.typeset;
  }
  toDOM(view: EditorView) {
    const span = document.createElement("span");
    span.className = "cm-math cm-footnote-ref";
    span.title = `Footnote ${this.label}`;
    span.textContent = this.label;
    const katex = loadedKatex();
    const tex = footnoteTex(this.label);
    if (!katex) redrawWhenKatexLoads(view);
    else if (tex !== null) {
      try {
        katex.render(tex, span, { throwOnError: true, strict: "ignore" });
      } catch {
        span.textContent = this.label;
      }
    }
    return span;
  }
  override ignoreEvent() {
    return false;
  }
}

/** Just after the first `[^label]:` that starts a line, or null when the note has none. */
export function footnoteDefinitionEnd(doc: Text, label: string): number | null {
  const definition = `[^${label}]:`;
  let lineStart = 0;
  for (const text of doc.iterLines()) {
    if (text.startsWith(definition)) return lineStart + definition.length;
    lineStart += text.length + 1;
  }
  return null;
}

function followReference(view: EditorView, ref: Element) {
  const pos = view.posAtDOM(ref);
  const rest = view.state.sliceDoc(pos, view.state.doc.lineAt(pos).to);
  const label = /^\[\^([^\]\s]+)\]/.exec(rest)?.[1];
  if (!label) return;
  const target = footnoteDefinitionEnd(view.state.doc, label);
  if (target === null) return;
  view.dispatch({
    selection: { anchor: target },
    effects: EditorView.scrollIntoView(target, { y: "center" }),
    userEvent: "select",
  });
  view.focus();
}

export function footnoteClicks(): Extension {
  return EditorView.domEventHandlers({
    mousedown(event, view) {
      if (event.button !== 0 || !(event.target instanceof Element))
        return false;
      const ref = event.target.closest(".cm-footnote-ref");
      if (!ref) return false;
      event.preventDefault();
      followReference(view, ref);
      return true;
    },
  });
}
