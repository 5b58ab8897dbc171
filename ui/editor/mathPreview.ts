/**
 * How formulas look in the live preview: rendered where the selection is
 * away, their source where it touches them, and a block over several lines
 * being edited as a boxed input with its rendering below.
 */
import {
  StateField,
  type EditorState,
  type Extension,
  type Range,
  type Transaction,
} from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";
import { mathRendererReady } from "./katexLoader";
import "../styles/math.css";
import {
  isMultiLine,
  mathIndex,
  mathSpanIndex,
  mathSpansIn,
  type MathSpan,
} from "./mathSpans";
import {
  FormulaPreviewWidget,
  FormulaWidget,
  formulaBlockClicks,
} from "./mathWidgets";

const dimmed = Decoration.mark({ class: "cm-md-mark" });
const line = (cls: string) => Decoration.line({ class: cls });

function touchesSelection(state: EditorState, span: MathSpan): boolean {
  const { from, to } = state.selection.main;
  return from <= span.to && span.from <= to;
}

/** The lines of a block being edited: marker lines, the input box, the preview after it. */
function editingForm(
  state: EditorState,
  span: MathSpan,
  out: Range<Decoration>[],
) {
  const { doc } = state;
  const first = doc.lineAt(span.from);
  const last = doc.lineAt(span.to);
  out.push(line("cm-math-editor-marker").range(first.from));
  out.push(dimmed.range(span.from, span.from + 2));
  const blank =
    last.number === first.number + 1 ||
    doc.sliceString(first.to, last.from).trim() === "";
  for (let n = first.number + 1; n < last.number; n += 1) {
    const classes = ["cm-math-editor-input"];
    if (n === first.number + 1) {
      classes.push("cm-math-editor-input-first");
      if (blank) classes.push("cm-math-editor-input-empty");
    }
    if (n === last.number - 1) classes.push("cm-math-editor-input-last");
    out.push(line(classes.join(" ")).range(doc.line(n).from));
  }
  out.push(line("cm-math-editor-marker").range(last.from));
  out.push(dimmed.range(span.to - 2, span.to));
  out.push(
    Decoration.widget({
      widget: new FormulaPreviewWidget(span.tex.trim()),
      side: 1,
    }).range(last.to),
  );
}

/**
 * Adds the preview's formula decorations between `from` and `to` to `out`
 * and returns the spans there, which the rest of the preview leaves alone.
 * Untouched blocks over several lines are drawn by the block field below.
 */
export function decorateMath(
  state: EditorState,
  from: number,
  to: number,
  out: Range<Decoration>[],
): readonly MathSpan[] {
  const spans = mathSpansIn(state, from, to).filter((s) => !s.touchesCode);
  for (const span of spans) {
    const touched = touchesSelection(state, span);
    if (isMultiLine(state.doc, span)) {
      if (touched) editingForm(state, span, out);
      continue;
    }
    const opener = span.display ? 2 : 1;
    if (touched) {
      if (span.to - span.from >= 2 * opener) {
        out.push(dimmed.range(span.from, span.from + opener));
        out.push(dimmed.range(span.to - opener, span.to));
      }
    } else {
      out.push(
        Decoration.replace({
          widget: new FormulaWidget(span.tex, span.display),
        }).range(span.from, span.to),
      );
    }
  }
  return spans;
}

/** The rendered blocks of the untouched multi-line spans overlapping [from, to]. */
function blocksIn(
  state: EditorState,
  from: number,
  to: number,
): Range<Decoration>[] {
  const { doc } = state;
  const out: Range<Decoration>[] = [];
  for (const span of mathSpansIn(state, from, to)) {
    if (span.touchesCode || !isMultiLine(doc, span)) continue;
    if (touchesSelection(state, span)) continue;
    const first = doc.lineAt(span.from);
    const last = doc.lineAt(span.to);
    const widget = new FormulaWidget(
      span.tex.trim(),
      true,
      doc.line(first.number + 1).from - first.from,
    );
    out.push(
      Decoration.replace({ widget, block: true }).range(first.from, last.to),
    );
  }
  return out;
}

/** Line-aligned [from, to] around `a`..`b`. */
function wholeLines(state: EditorState, a: number, b: number) {
  const { doc } = state;
  const from = doc.lineAt(Math.max(0, Math.min(a, doc.length))).from;
  const to = doc.lineAt(Math.max(0, Math.min(b, doc.length))).to;
  return { from, to };
}

/**
 * Rebuilds the blocks only where something changed: the rescanned stretch
 * of the span index and the old and new selection.
 */
function updateBlocks(blocks: DecorationSet, tr: Transaction): DecorationSet {
  if (tr.effects.some((e) => e.is(mathRendererReady)))
    return Decoration.set(blocksIn(tr.state, 0, tr.state.doc.length));
  const index = mathIndex(tr.state);
  const changed = index !== mathIndex(tr.startState);
  if (!changed && !tr.selection) return blocks;
  let next = blocks.map(tr.changes);
  const old = tr.startState.selection.main;
  const now = tr.state.selection.main;
  const regions = [
    { from: tr.changes.mapPos(old.from, -1), to: tr.changes.mapPos(old.to, 1) },
    { from: now.from, to: now.to },
  ];
  if (changed && index.changed) regions.push(index.changed);
  for (const region of regions) {
    const { from, to } = wholeLines(tr.state, region.from, region.to);
    next = next.update({
      filterFrom: from,
      filterTo: to,
      filter: (a, b) => b < from || a > to,
      add: blocksIn(tr.state, from, to),
      sort: true,
    });
  }
  return next;
}

const mathBlocks = StateField.define<DecorationSet>({
  create: (state) => Decoration.set(blocksIn(state, 0, state.doc.length)),
  update: updateBlocks,
  provide: (field) => [
    EditorView.decorations.from(field),
    EditorView.atomicRanges.of((view) => view.state.field(field)),
  ],
});

/** The span index and the rendered formula blocks, with their clicks. */
export function mathPreview(): Extension {
  return [mathSpanIndex, mathBlocks, formulaBlockClicks];
}
