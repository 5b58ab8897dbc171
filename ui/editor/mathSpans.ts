/**
 * Formulas in a note: TeX between single dollars (inline, one line) or
 * between double dollars (display, may cross lines). The spans are kept in a
 * state field, found once per document version: after an edit only the
 * changed paragraph (or an earlier unclosed `$$` that may now close) is
 * scanned again, until the scan meets a formula it had found before.
 */
import { syntaxTree } from "@codemirror/language";
import {
  RangeSet,
  RangeValue,
  StateField,
  type EditorState,
  type Text,
  type Transaction,
} from "@codemirror/state";
import type { Tree } from "@lezer/common";
import { ADDRESS_CANDIDATE } from "./addresses";

export interface MathSpan {
  readonly from: number;
  /** After the closing dollars. */
  readonly to: number;
  readonly tex: string;
  readonly display: boolean;
  /** Whether a code range ends at its start or starts at its end; the preview leaves such spans alone. */
  readonly touchesCode: boolean;
}

/** A `$$` that found no closer before `stop`; text typed up to there may close it. */
interface OpenDisplay {
  readonly from: number;
  readonly stop: number;
}

const EXCLUDED_NODES = new Set([
  "FencedCode",
  "InlineCode",
  "CodeBlock",
  "URL",
  "Autolink",
]);
const CODE_NODES = new Set(["FencedCode", "InlineCode", "CodeBlock"]);
const DOLLAR = 36;
const BACKSLASH = 92;
const WINDOW = 1 << 12;
/** How much text the excluded ranges are collected for at a time. */
const EXCLUSION_WINDOW = 1 << 11;
/** How far up an edit looks for the blank line that starts its paragraph. */
const PARAGRAPH_LOOKBACK = 400;

/** Reads a long text through a sliding window instead of copying it whole. */
class TextReader {
  private from = 0;
  private to = 0;
  private chunk = "";

  constructor(
    private readonly doc: Text,
    readonly length = doc.length,
  ) {}

  private load(pos: number) {
    this.from = Math.max(0, pos - 256);
    this.to = Math.min(this.length, this.from + WINDOW);
    this.chunk = this.doc.sliceString(this.from, this.to);
  }

  code(pos: number): number {
    if (pos < 0 || pos >= this.length) return -1;
    if (pos < this.from || pos >= this.to) this.load(pos);
    return this.chunk.charCodeAt(pos - this.from);
  }

  /** The next `$` at or after `pos` and before `limit`, or -1. */
  nextDollar(pos: number, limit: number): number {
    for (let at = pos; at < limit;) {
      if (at < this.from || at >= this.to) this.load(at);
      const found = this.chunk.indexOf("$", at - this.from);
      if (found >= 0 && found + this.from < limit) return found + this.from;
      if (found >= 0 || this.to >= limit) return -1;
      at = this.to;
    }
    return -1;
  }

  /** The next line break at or after `pos`, or the text's end. */
  lineEnd(pos: number): number {
    for (let at = pos; at < this.length;) {
      if (at < this.from || at >= this.to) this.load(at);
      const found = this.chunk.indexOf("\n", at - this.from);
      if (found >= 0) return found + this.from;
      at = this.to;
    }
    return this.length;
  }

  slice(from: number, to: number): string {
    return this.doc.sliceString(from, to);
  }
}

interface Range {
  from: number;
  to: number;
}

/** The index of the last range starting at or before `pos`, or -1. */
function lastStartingBy(ranges: readonly Range[], pos: number): number {
  let lo = 0;
  let hi = ranges.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ranges[mid]!.from <= pos) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

/**
 * The excluded ranges (code, addresses) met by a scan running forward,
 * collected from the syntax tree and the text one window at a time, so a
 * scan that stops early reads little.
 */
class Exclusions {
  /** Every excluded range, merged where they overlap. */
  private readonly all: Range[] = [];
  /** The code ranges alone. */
  private readonly code: Range[] = [];
  private coveredTo: number;

  constructor(
    private readonly tree: Tree,
    private readonly doc: Text,
    start: number,
  ) {
    this.coveredTo = doc.lineAt(start).from;
    // Ranges that begin before the scan but reach into it.
    this.collect(this.coveredTo, this.coveredTo);
  }

  private collect(from: number, to: number) {
    const found: Range[] = [];
    this.tree.iterate({
      from,
      to,
      enter: (node) => {
        if (!EXCLUDED_NODES.has(node.name)) return true;
        const range = { from: node.from, to: node.to };
        found.push(range);
        const last = this.code[this.code.length - 1];
        if (CODE_NODES.has(node.name) && (!last || range.from >= last.to))
          this.code.push(range);
        return false;
      },
    });
    if (to > from) {
      const text = this.doc.sliceString(from, to);
      for (const match of text.matchAll(ADDRESS_CANDIDATE)) {
        const at = from + (match.index ?? 0);
        found.push({ from: at, to: at + match[0].length });
      }
    }
    found.sort((a, b) => a.from - b.from);
    for (const range of found) {
      const last = this.all[this.all.length - 1];
      if (last && range.from <= last.to) last.to = Math.max(last.to, range.to);
      else this.all.push({ ...range });
    }
  }

  private cover(pos: number) {
    while (this.coveredTo <= pos && this.coveredTo < this.doc.length) {
      const end = this.doc.lineAt(
        Math.min(this.doc.length, this.coveredTo + EXCLUSION_WINDOW),
      ).to;
      this.collect(this.coveredTo, end);
      this.coveredTo = end + 1;
    }
  }

  has(pos: number): boolean {
    this.cover(pos);
    const i = lastStartingBy(this.all, pos);
    return i >= 0 && pos < this.all[i]!.to;
  }

  /** The first excluded position in [from, to], or -1. */
  firstIn(from: number, to: number): number {
    if (this.has(from)) return from;
    this.cover(to);
    const next = this.all[lastStartingBy(this.all, from) + 1];
    return next && next.from <= to ? next.from : -1;
  }

  codeEndsAt(pos: number): boolean {
    const i = lastStartingBy(this.code, pos);
    return i >= 0 && this.code[i]!.to === pos;
  }

  codeStartsAt(pos: number): boolean {
    this.cover(pos);
    const i = lastStartingBy(this.code, pos);
    return i >= 0 && this.code[i]!.from === pos;
  }
}

function escaped(reader: TextReader, pos: number): boolean {
  let count = 0;
  for (let at = pos - 1; reader.code(at) === BACKSLASH; at -= 1) count += 1;
  return count % 2 === 1;
}

const isSpace = (code: number) =>
  code === 32 || code === 9 || code === 10 || code === 13 || code === 12;
const isDigit = (code: number) => code >= 48 && code <= 57;

interface ScanResult {
  readonly spans: MathSpan[];
  readonly open: OpenDisplay[];
  /** Where the scan stopped: the document's end, or the start of the first span the old scan found too. */
  readonly end: number;
}

/**
 * Scans from `start` up to the last `$` of the text at `lastDollar`. With
 * `meetsOld`, stops at the first span found from `syncFrom` on that the old
 * scan found too: from there on the old results hold.
 */
function scan(
  doc: Text,
  tree: Tree,
  start: number,
  lastDollar = doc.length,
  syncFrom = Infinity,
  meetsOld?: (span: MathSpan) => boolean,
): ScanResult {
  const reader = new TextReader(doc);
  const excluded = new Exclusions(tree, doc, start);
  const spans: MathSpan[] = [];
  const open: OpenDisplay[] = [];
  const length = doc.length;
  let pos = start;
  const searchTo = Math.min(length, lastDollar + 1);
  for (;;) {
    const at = reader.nextDollar(pos, searchTo);
    if (at < 0) return { spans, open, end: length };
    if (excluded.has(at) || escaped(reader, at)) {
      pos = at + 1;
      continue;
    }
    const display = reader.code(at + 1) === DOLLAR;
    const opener = display ? 2 : 1;
    if (!display && (at + 1 >= length || isSpace(reader.code(at + 1)))) {
      pos = at + 1;
      continue;
    }
    const limit = display ? length : reader.lineEnd(at);
    // No closer lies past the last dollar; a search that gets there ran to the limit.
    const dollarLimit = Math.min(limit, searchTo);
    let close = -1;
    let stop = limit;
    for (let q = at + opener; ;) {
      const next = reader.nextDollar(q, dollarLimit);
      const blocked = excluded.firstIn(q, next < 0 ? dollarLimit : next);
      if (blocked >= 0) stop = blocked;
      if (blocked >= 0 || next < 0) break;
      if (escaped(reader, next)) {
        q = next + 1;
        continue;
      }
      if (display) {
        if (reader.code(next + 1) === DOLLAR) close = next;
        else {
          q = next + 1;
          continue;
        }
      } else if (
        !isSpace(reader.code(next - 1)) &&
        !isDigit(reader.code(next + 1))
      )
        close = next;
      break;
    }
    if (close < 0) {
      if (display) open.push({ from: at, stop });
      pos = at + opener;
      continue;
    }
    const to = close + opener;
    const span: MathSpan = {
      from: at,
      to,
      tex: reader.slice(at + opener, close),
      display,
      touchesCode: excluded.codeEndsAt(at) || excluded.codeStartsAt(to),
    };
    if (at >= syncFrom && meetsOld?.(span)) return { spans, open, end: at };
    spans.push(span);
    pos = to;
  }
}

/** The formulas of a text, in order, with `tree` its Markdown syntax tree. */
export function findMathSpans(doc: Text, tree: Tree): MathSpan[] {
  return scan(doc, tree, 0).spans;
}

class SpanValue extends RangeValue {
  constructor(
    readonly tex: string,
    readonly display: boolean,
    readonly touchesCode: boolean,
  ) {
    super();
  }
  override eq(other: SpanValue) {
    return (
      other.tex === this.tex &&
      other.display === this.display &&
      other.touchesCode === this.touchesCode
    );
  }
}

/** An unclosed `$$`, from its dollars to where its search for a closer stopped. */
class OpenValue extends RangeValue {}
const openValue = new OpenValue();

export interface MathIndex {
  /** The spans as ranges, so an edit moves them without touching each one. */
  readonly spans: RangeSet<SpanValue>;
  readonly open: RangeSet<OpenValue>;
  /** How far the syntax tree reached when the spans were found; beyond it code was not known. */
  readonly parsedTo: number;
  /** At or after the last `$` of the text: no scan needs to look beyond it. */
  readonly lastDollar: number;
  /** The stretch scanned again by the last update, where spans may differ from before. */
  readonly changed?: { readonly from: number; readonly to: number };
}

const spanRange = (span: MathSpan) =>
  new SpanValue(span.tex, span.display, span.touchesCode).range(
    span.from,
    span.to,
  );
const openRange = (item: OpenDisplay) =>
  openValue.range(item.from, Math.max(item.from + 2, item.stop));

/** The start of the paragraph holding `pos`: the line after the blank line above it. */
function paragraphStart(doc: Text, pos: number): number {
  let line = doc.lineAt(pos);
  for (let n = 0; n < PARAGRAPH_LOOKBACK && line.number > 1; n += 1) {
    const above = doc.line(line.number - 1);
    if (above.text.trim() === "") break;
    line = above;
  }
  return line.from;
}

/** Moves `start` back so no span, or unclosed `$$` whose search reached it, is cut by it. */
function restartPoint(index: MathIndex, start: number): number {
  let at = start;
  for (let moved = true; moved;) {
    moved = false;
    const before = at;
    const earlier = (from: number) => {
      if (from < at) at = from;
    };
    index.open.between(at, at, earlier);
    index.spans.between(at, at, earlier);
    moved = at < before;
  }
  return at;
}

function rescan(
  doc: Text,
  tree: Tree,
  index: MathIndex,
  start: number,
  syncFrom: number,
): MathIndex {
  const from = restartPoint(index, paragraphStart(doc, start));
  const meetsOld = (span: MathSpan) => {
    let same = false;
    index.spans.between(span.from, span.from, (a, b, value) => {
      if (
        a === span.from &&
        b === span.to &&
        value.eq(new SpanValue(span.tex, span.display, span.touchesCode))
      )
        same = true;
    });
    return same;
  };
  const result = scan(doc, tree, from, index.lastDollar, syncFrom, meetsOld);
  const end = result.end;
  const outside = (a: number) => a < from || a >= end;
  return {
    spans: index.spans.update({
      add: result.spans.map(spanRange),
      filter: outside,
      filterFrom: from,
      filterTo: end,
    }),
    open: index.open.update({
      add: result.open.map(openRange),
      filter: outside,
      filterFrom: from,
      filterTo: end,
    }),
    parsedTo: tree.length,
    lastDollar: index.lastDollar,
    changed: { from, to: end },
  };
}

/** The position of the last `$` of `doc`, or -1. */
function lastDollarOf(doc: Text): number {
  let end = doc.length;
  for (const iter = doc.iterRange(doc.length, 0); !iter.next().done;) {
    const at = iter.value.lastIndexOf("$");
    if (at >= 0) return end - iter.value.length + at;
    end -= iter.value.length;
  }
  return -1;
}

function fullIndex(state: EditorState): MathIndex {
  const tree = syntaxTree(state);
  const { spans, open } = scan(state.doc, tree, 0);
  return {
    spans: RangeSet.of(spans.map(spanRange)),
    open: RangeSet.of(open.map(openRange)),
    parsedTo: tree.length,
    lastDollar: lastDollarOf(state.doc),
  };
}

function updateIndex(index: MathIndex, tr: Transaction): MathIndex {
  const tree = syntaxTree(tr.state);
  const oldTree = syntaxTree(tr.startState);
  if (!tr.docChanged) {
    if (tree === oldTree || tree.length <= index.parsedTo) return index;
    // The parser got further: look again where code was not known yet.
    return rescan(tr.state.doc, tree, index, index.parsedTo, tree.length);
  }
  let changedFrom = Infinity;
  let changedTo = 0;
  let touchedFrom = Infinity;
  let oldFrom = Infinity;
  let oldTo = 0;
  let lastDollar = tr.changes.mapPos(index.lastDollar, -1);
  tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    const dollar = inserted.toString().lastIndexOf("$");
    if (dollar >= 0) lastDollar = Math.max(lastDollar, fromB + dollar);
    changedFrom = Math.min(changedFrom, fromB);
    changedTo = Math.max(changedTo, toB);
    oldFrom = Math.min(oldFrom, fromA);
    oldTo = Math.max(oldTo, toA);
    // Spans the edit touched are found again from their start.
    index.spans.between(fromA, toA, (a) => {
      touchedFrom = Math.min(touchedFrom, tr.changes.mapPos(a, -1));
    });
  });
  // A span edited inside or at its end is gone; one with text put before it just moves.
  const kept = index.spans.update({
    filter: (a, b) => !tr.changes.touchesRange(a + 1, b),
    filterFrom: oldFrom,
    filterTo: oldTo,
  });
  const mapped: MathIndex = {
    spans: kept.map(tr.changes),
    open: index.open.map(tr.changes),
    parsedTo: tr.changes.mapPos(index.parsedTo, 1),
    lastDollar,
  };
  // Where the tree now reaches further, spans found without it are not to be reused.
  const syncFrom =
    tree.length > mapped.parsedTo
      ? Math.max(changedTo, tree.length)
      : changedTo;
  return rescan(
    tr.state.doc,
    tree,
    mapped,
    Math.min(changedFrom, touchedFrom),
    syncFrom,
  );
}

export const mathSpanIndex = StateField.define<MathIndex>({
  create: fullIndex,
  update: updateIndex,
});

/** The formulas of the note; found when first asked for, then kept up to date. */
export function mathIndex(state: EditorState): MathIndex {
  return state.field(mathSpanIndex, false) ?? fullIndex(state);
}

/** The spans that overlap or touch [from, to], in order. */
export function mathSpansIn(
  state: EditorState,
  from: number,
  to: number,
): readonly MathSpan[] {
  const found: MathSpan[] = [];
  mathIndex(state).spans.between(from, to, (a, b, value) => {
    found.push({
      from: a,
      to: b,
      tex: value.tex,
      display: value.display,
      touchesCode: value.touchesCode,
    });
  });
  return found;
}

/** The span whose inside (between its dollars, ends included) holds `pos`. */
export function mathSpanAround(
  state: EditorState,
  pos: number,
): MathSpan | null {
  for (const span of mathSpansIn(state, pos, pos)) {
    const opener = span.display ? 2 : 1;
    if (span.from + opener <= pos && pos <= span.to - opener) return span;
  }
  return null;
}

/** Whether `pos` lies inside a formula; the document-link picker stays shut there. */
export function insideMath(state: EditorState, pos: number): boolean {
  return mathSpanAround(state, pos) !== null;
}

/** Whether a display span crosses lines. */
export function isMultiLine(doc: Text, span: MathSpan): boolean {
  return doc.lineAt(span.from).number !== doc.lineAt(span.to).number;
}
