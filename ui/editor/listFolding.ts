/**
 * Folding list items: the chevron of an item with a nested list folds the
 * rest of the item into "…", pressing the "…" unfolds it, and a caret moved
 * into a folded item opens it again. Folding and unfolding are animated
 * unless motion is reduced, one animation per editor at a time.
 */
import {
  codeFolding,
  foldEffect,
  foldedRanges,
  unfoldEffect,
} from "@codemirror/language";
import {
  EditorState,
  StateEffect,
  type Extension,
  type Line,
  type Transaction,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { motionReduced } from "../controls/motion";

const COLLAPSE_MS = 180;
const GROW_MS = 180;
const FADE_MS = 150;
/** Another animation may start once the grown lines have settled. */
const SETTLE_MS = 210;

interface FoldRange {
  readonly from: number;
  readonly to: number;
}

/** Whether a fold starts exactly at `from`. */
export function foldStartsAt(state: EditorState, from: number): boolean {
  return foldAt(state, from) !== null;
}

/** The fold starting at `pos`, else one that covers it. */
function foldAt(state: EditorState, pos: number, covering = false) {
  let found: FoldRange | null = null;
  foldedRanges(state).between(pos, pos, (from, to) => {
    if (from === pos) {
      found = { from, to };
      return false;
    }
    if (covering && !found) found = { from, to };
    return undefined;
  });
  return found as FoldRange | null;
}

/** Whether the transaction folds or unfolds something. */
export function changesFolds(tr: Transaction): boolean {
  return tr.effects.some((e) => e.is(foldEffect) || e.is(unfoldEffect));
}

/** Lines shrinking before their fold, each with its height to shrink from. */
const setCollapsing = StateEffect.define<DecorationSet>();

/** The lines of the viewport after the first line of `range`: those that fold away. */
function foldingLines(view: EditorView, range: FoldRange): Line[] {
  const { doc } = view.state;
  const lines: Line[] = [];
  const end = Math.min(range.to, view.viewport.to);
  for (
    let pos = Math.max(doc.lineAt(range.from).to + 1, view.viewport.from);
    pos <= end;
  ) {
    const line = doc.lineAt(pos);
    lines.push(line);
    pos = line.to + 1;
  }
  return lines;
}

function collapsingDecorations(view: EditorView, range: FoldRange) {
  return Decoration.set(
    foldingLines(view, range).map((line) =>
      Decoration.line({
        class: "cm-collapsing",
        attributes: {
          style: `--qy-line-h: ${view.lineBlockAt(line.from).height}px`,
        },
      }).range(line.from),
    ),
  );
}

/** Folds at once; a caret inside the range goes to its start so it stays visible. */
function foldNow(
  view: EditorView,
  range: FoldRange,
  more: StateEffect<unknown>[] = [],
) {
  const { head } = view.state.selection.main;
  view.dispatch({
    effects: [foldEffect.of(range), ...more],
    ...(head > range.from &&
      head <= range.to && { selection: { anchor: range.from } }),
  });
}

/** The line elements drawn for the lines an unfold revealed. */
function revealedLines(view: EditorView, range: FoldRange): HTMLElement[] {
  const elements = new Set<HTMLElement>();
  for (const line of foldingLines(view, range)) {
    const { node } = view.domAtPos(line.from);
    const element = node instanceof Element ? node : node.parentElement;
    const drawn = element?.closest<HTMLElement>(".cm-line");
    if (drawn && view.contentDOM.contains(drawn)) elements.add(drawn);
  }
  return [...elements];
}

/**
 * Runs the animations and holds the collapsing lines. They live in the view,
 * not the state, so a state kept after the editor closes has none.
 */
class FoldAnimator {
  decorations: DecorationSet = Decoration.none;
  private running = false;
  /** The range waiting for its collapse to end, kept in step with edits. */
  private pending: FoldRange | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(readonly view: EditorView) {}

  update(update: ViewUpdate) {
    this.decorations = this.decorations.map(update.changes);
    for (const tr of update.transactions)
      for (const effect of tr.effects)
        if (effect.is(setCollapsing)) this.decorations = effect.value;
    if (this.pending && update.docChanged) {
      const { from, to } = this.pending;
      this.pending = {
        from: update.changes.mapPos(from),
        to: update.changes.mapPos(to),
      };
    }
  }

  fold(range: FoldRange) {
    if (motionReduced()) return foldNow(this.view, range);
    if (this.running) return;
    this.running = true;
    this.pending = range;
    this.view.dispatch({
      effects: setCollapsing.of(collapsingDecorations(this.view, range)),
    });
    this.timer = setTimeout(() => {
      this.running = false;
      const pending = this.pending;
      this.pending = null;
      const clear = setCollapsing.of(Decoration.none);
      if (pending && pending.to > pending.from)
        foldNow(this.view, pending, [clear]);
      else this.view.dispatch({ effects: clear });
    }, COLLAPSE_MS);
  }

  unfold(range: FoldRange) {
    const effects = unfoldEffect.of(range);
    if (motionReduced()) return this.view.dispatch({ effects });
    if (this.running) return;
    this.running = true;
    this.view.dispatch({ effects });
    // Animations of the Web Animations API leave no inline styles behind and
    // do not touch the attributes the editor keeps in step with its lines.
    this.view.requestMeasure({
      read: (view) =>
        revealedLines(view, range).map((line) => ({
          line,
          height: line.getBoundingClientRect().height,
        })),
      write: (lines) => {
        for (const { line, height } of lines) {
          line.animate(
            [
              { height: "0px", overflow: "hidden", boxSizing: "border-box" },
              {
                height: `${height}px`,
                overflow: "hidden",
                boxSizing: "border-box",
              },
            ],
            { duration: GROW_MS, easing: "ease-out" },
          );
          line.animate([{ opacity: 0 }, { opacity: 1 }], {
            duration: FADE_MS,
            easing: "ease-out",
          });
        }
      },
    });
    this.timer = setTimeout(() => (this.running = false), SETTLE_MS);
  }

  destroy() {
    clearTimeout(this.timer);
  }
}

const foldAnimator = ViewPlugin.fromClass(FoldAnimator, {
  decorations: (animator) => animator.decorations,
});

/** Unfolds the range the main caret lands in (after its start, up to its end). */
const unfoldAroundCaret = EditorState.transactionExtender.of((tr) => {
  if (!tr.docChanged && !tr.selection) return null;
  const folds = foldedRanges(tr.startState);
  if (folds.size === 0) return null;
  const { head } = tr.newSelection.main;
  const effects: StateEffect<FoldRange>[] = [];
  folds.map(tr.changes).between(head, head, (from, to) => {
    if (from < head && head <= to) effects.push(unfoldEffect.of({ from, to }));
  });
  return effects.length > 0 ? { effects } : null;
});

function placeholderDOM(view: EditorView): HTMLElement {
  const span = document.createElement("span");
  span.className = "cm-fold-ellipsis";
  span.textContent = "…";
  span.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const folded = foldAt(view.state, view.posAtDOM(span), true);
    if (folded) view.plugin(foldAnimator)?.unfold(folded);
  });
  return span;
}

const chevronPresses = EditorView.domEventHandlers({
  mousedown(event, view) {
    if (event.button !== 0 || !(event.target instanceof Element)) return false;
    const chevron = event.target.closest<HTMLElement>(".cm-fold-chevron");
    if (!chevron) return false;
    event.preventDefault();
    const from = Number(chevron.dataset.from);
    const to = Number(chevron.dataset.to);
    if (!(from >= 0 && to > from && to <= view.state.doc.length)) return true;
    const animator = view.plugin(foldAnimator);
    const folded = foldAt(view.state, from);
    if (folded) animator?.unfold(folded);
    else animator?.fold({ from, to });
    return true;
  },
});

export function listFolding(): Extension {
  return [
    codeFolding({ placeholderDOM }),
    foldAnimator,
    unfoldAroundCaret,
    chevronPresses,
  ];
}
