/**
 * The editor side of find: the query in the editor's state, the marks of the
 * matches in the viewport, and the list of every match, counted in the
 * background for long notes so that typing never waits for the total.
 */
import {
  StateEffect,
  StateField,
  type Range,
  type EditorState,
  type Text,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import {
  EMPTY_QUERY,
  findPattern,
  sameQuery,
  scanMatches,
  type FindQuery,
  type MatchRange,
} from "./findMatching";

export const setFindQuery = StateEffect.define<FindQuery>();

const findQueryField = StateField.define<FindQuery>({
  create: () => EMPTY_QUERY,
  update(query, tr) {
    for (const effect of tr.effects)
      if (effect.is(setFindQuery)) query = effect.value;
    return query;
  },
});

export function findQueryOf(state: EditorState): FindQuery {
  return state.field(findQueryField, false) ?? EMPTY_QUERY;
}

/** While a query is set the preview steps back, so matches show in the source. */
export function findActive(state: EditorState): boolean {
  return findQueryOf(state).text !== "";
}

export function findQueryChanged(update: ViewUpdate): boolean {
  return findQueryOf(update.startState) !== findQueryOf(update.state);
}

/** Notes up to this length are counted at once; longer ones in slices. */
const COUNT_AT_ONCE = 200_000;
/** Time one counting slice may take, and the pause after an edit before counting again. */
const SLICE_MS = 8;
const RECOUNT_DELAY_MS = 120;
/** Characters read at once while counting a long note. */
const CHUNK = 64 * 1024;

const matchMark = Decoration.mark({ class: "cm-find-match" });

function viewportMatches(view: EditorView): DecorationSet {
  const pattern = findPattern(findQueryOf(view.state));
  if (!pattern) return Decoration.none;
  const { doc } = view.state;
  const marks: Range<Decoration>[] = [];
  let last = -1;
  for (const range of view.visibleRanges) {
    const from = Math.max(doc.lineAt(range.from).from, last);
    const to = doc.lineAt(range.to).to;
    if (to <= from) continue;
    scanMatches(doc.sliceString(from, to), pattern, 0, from, (start, end) => {
      marks.push(matchMark.range(start, end));
    });
    last = to;
  }
  return Decoration.set(marks, true);
}

/** The matches as a flat list of start and end positions. */
export type MatchList = readonly number[];

class FindPlugin {
  decorations: DecorationSet;
  /** Every match of the query in `counted`, once complete; null while counting. */
  matches: number[] | null = [];
  private counted: Text;
  private query: FindQuery;
  private timer: ReturnType<typeof setTimeout> | undefined;
  readonly listeners = new Set<() => void>();

  constructor(readonly view: EditorView) {
    this.decorations = viewportMatches(view);
    this.counted = view.state.doc;
    this.query = findQueryOf(view.state);
    this.recount(true);
  }

  update(update: ViewUpdate) {
    const query = findQueryOf(update.state);
    const queryChanged = !sameQuery(query, this.query);
    if (update.docChanged || update.viewportChanged || queryChanged)
      this.decorations = viewportMatches(update.view);
    if (queryChanged) {
      this.query = query;
      this.recount(true);
    } else if (update.docChanged) {
      if (!this.followEdit(update)) this.recount(false);
    }
  }

  /**
   * Brings a complete list up to date after an edit by scanning only the
   * changed lines; false when the whole note must be counted again (an
   * expression may span lines, and scattered edits are rare).
   */
  private followEdit(update: ViewUpdate): boolean {
    const pattern = findPattern(this.query);
    if (!pattern || this.query.regexp || this.matches === null) return false;
    const ranges: [number, number, number, number][] = [];
    update.changes.iterChangedRanges((fromA, toA, fromB, toB) =>
      ranges.push([fromA, toA, fromB, toB]),
    );
    if (ranges.length !== 1) return false;
    const [fromA, toA, fromB, toB] = ranges[0]!;
    const before = update.startState.doc;
    const after = update.state.doc;
    const start = before.lineAt(fromA).from;
    const endA = before.lineAt(toA).to;
    const endB = after.lineAt(toB).to;
    if (after.lineAt(fromB).from !== start) return false;
    const shift = after.length - before.length;
    const old = this.matches;
    const kept: number[] = [];
    let i = 0;
    for (; i < old.length && old[i + 1]! <= start; i += 2)
      kept.push(old[i]!, old[i + 1]!);
    scanMatches(after.sliceString(start, endB), pattern, 0, start, (f, t) => {
      kept.push(f, t);
    });
    for (; i < old.length; i += 2)
      if (old[i]! >= endA) kept.push(old[i]! + shift, old[i + 1]! + shift);
    this.counted = after;
    this.finish(kept);
    return true;
  }

  private recount(now: boolean) {
    clearTimeout(this.timer);
    const { doc } = this.view.state;
    const pattern = findPattern(this.query);
    this.counted = doc;
    if (!pattern || doc.length <= COUNT_AT_ONCE) {
      const found: number[] = [];
      if (pattern)
        scanMatches(doc.sliceString(0), pattern, 0, 0, (from, to) => {
          found.push(from, to);
        });
      this.finish(found);
      return;
    }
    this.matches = null;
    this.notify();
    this.timer = setTimeout(
      () => this.countSlices(doc, pattern),
      now ? 0 : RECOUNT_DELAY_MS,
    );
  }

  /**
   * Counts a long note a slice of time at a time. Literal queries never span
   * a line, so the note is read in pieces that end at line ends; an
   * expression is run over the whole text.
   */
  private countSlices(doc: Text, pattern: RegExp) {
    const whole = this.query.regexp ? doc.sliceString(0) : null;
    const found: number[] = [];
    const push = (from: number, to: number) => void found.push(from, to);
    let pos = 0;
    const slice = () => {
      if (this.counted !== doc) return;
      const deadline = performance.now() + SLICE_MS;
      const late = () => performance.now() > deadline;
      if (whole !== null) {
        pos = scanMatches(whole, pattern, pos, 0, push, late);
        if (pos < 0) return this.finish(found);
      } else {
        while (!late()) {
          if (pos >= doc.length) return this.finish(found);
          const end = doc.lineAt(Math.min(doc.length, pos + CHUNK)).to;
          scanMatches(doc.sliceString(pos, end), pattern, 0, pos, push);
          pos = end + 1;
        }
      }
      this.timer = setTimeout(slice, 0);
    };
    slice();
  }

  private finish(found: number[]) {
    this.matches = found;
    this.notify();
  }

  private notify() {
    for (const listener of [...this.listeners]) listener();
  }

  destroy() {
    clearTimeout(this.timer);
    this.matches = null;
    this.notify();
    this.listeners.clear();
  }
}

const findPlugin = ViewPlugin.fromClass(FindPlugin, {
  decorations: (plugin) => plugin.decorations,
});

/** Gives `view` the find fields on first use. */
export function ensureFind(view: EditorView): void {
  if (view.state.field(findQueryField, false) !== undefined) return;
  view.dispatch({
    effects: StateEffect.appendConfig.of([findQueryField, findPlugin]),
  });
}

export function setQuery(view: EditorView, query: FindQuery): void {
  ensureFind(view);
  if (sameQuery(findQueryOf(view.state), query)) return;
  view.dispatch({ effects: setFindQuery.of(query) });
}

export function clearQuery(view: EditorView): void {
  if (findActive(view.state))
    view.dispatch({ effects: setFindQuery.of(EMPTY_QUERY) });
}

/** Every match of the view's query, or null while they are being counted. */
export function matchesOf(view: EditorView): MatchList | null {
  const plugin = view.plugin(findPlugin);
  return plugin ? plugin.matches : [];
}

/** Calls `listener` whenever the count of `view` starts or finishes; returns the remover. */
export function watchMatches(view: EditorView, listener: () => void) {
  const plugin = view.plugin(findPlugin);
  if (!plugin) return () => undefined;
  plugin.listeners.add(listener);
  return () => void plugin.listeners.delete(listener);
}

/** The index of the first match starting at or after `pos`, or -1. */
export function matchIndexFrom(matches: MatchList, pos: number): number {
  let lo = 0;
  let hi = matches.length / 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (matches[mid * 2]! < pos) lo = mid + 1;
    else hi = mid;
  }
  return lo < matches.length / 2 ? lo : -1;
}

export function matchAt(matches: MatchList, index: number): MatchRange | null {
  const from = matches[index * 2];
  const to = matches[index * 2 + 1];
  return from === undefined || to === undefined ? null : { from, to };
}

export function selectMatch(view: EditorView, match: MatchRange): void {
  view.dispatch({
    selection: { anchor: match.from, head: match.to },
    effects: EditorView.scrollIntoView(match.from, { y: "center" }),
    userEvent: "select.search",
  });
}

/** Replaces one match by `text`, inserted as it is; the caret goes after it. */
export function replaceMatch(
  view: EditorView,
  match: MatchRange,
  text: string,
): void {
  view.dispatch({
    changes: { from: match.from, to: match.to, insert: text },
    selection: { anchor: match.from + text.length },
    effects: EditorView.scrollIntoView(match.from, { y: "center" }),
    userEvent: "input.replace",
  });
}

/** Replaces every match of the view's query in one undoable step; returns how many. */
export function replaceAllMatches(view: EditorView, text: string): number {
  const pattern = findPattern(findQueryOf(view.state));
  if (!pattern) return 0;
  const changes: { from: number; to: number; insert: string }[] = [];
  scanMatches(view.state.doc.sliceString(0), pattern, 0, 0, (from, to) => {
    changes.push({ from, to, insert: text });
  });
  if (changes.length === 0) return 0;
  view.dispatch({ changes, userEvent: "input.replace.all" });
  return changes.length;
}
