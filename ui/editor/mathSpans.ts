/**
 * Formulas in a note: TeX between single dollars (inline, one line) or
 * between double dollars (display, may cross lines). The spans are kept in a
 * state field, found once per document version: after an edit only the
 * changed paragraph (or an earlier unclosed `$$` that may now close) is
 * scanned again, until the scan meets a formula it had found before.
 */
import { syntaxTree } from "@codemirror/language";
import {
  StateField,
  type ChangeSet,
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
const WINDOW = 1 << 15;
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
        Math.min(this.doc.length, this.coveredTo + WINDOW),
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
  /** Where the scan stopped: the document's end, or the start of the first span it shares with the old list. */
  readonly end: number;
}

/**
 * Scans from `start`. When `resumesAt` is given, the scan stops at the first
 * span found at or after `syncFrom` that it accepts: the caller reuses the
 * old spans from there on.
 */
function scan(
  doc: Text,
  tree: Tree,
  start: number,
  resumesAt?: (span: MathSpan) => boolean,
  syncFrom = Infinity,
): ScanResult {
  const reader = new TextReader(doc);
  const excluded = new Exclusions(tree, doc, start);
  const spans: MathSpan[] = [];
  const open: OpenDisplay[] = [];
  const length = doc.length;
  let pos = start;
  for (;;) {
    const at = reader.nextDollar(pos, length);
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
    let close = -1;
    let stop = limit;
    for (let q = at + opener; ;) {
      const next = reader.nextDollar(q, limit);
      const blocked = excluded.firstIn(q, next < 0 ? limit : next);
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
    if (at >= syncFrom && resumesAt?.(span)) return { spans, open, end: at };
    spans.push(span);
    pos = to;
  }
}

/** The formulas of a text, in order, with `tree` its Markdown syntax tree. */
export function findMathSpans(doc: Text, tree: Tree): MathSpan[] {
  return scan(doc, tree, 0).spans;
}

export interface MathIndex {
  readonly spans: readonly MathSpan[];
  readonly open: readonly OpenDisplay[];
  /** How far the syntax tree reached when the spans were found; beyond it code was not known. */
  readonly parsedTo: number;
  /** The stretch scanned again by the last update, where spans may differ from before. */
  readonly changed?: { readonly from: number; readonly to: number };
}

/** The first index in `items` whose `key` is at least `pos`. */
function lowerBound<T>(
  items: readonly T[],
  pos: number,
  key: (item: T) => number,
) {
  let lo = 0;
  let hi = items.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (key(items[mid]!) < pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The spans the edit left alone, moved; and where the first span it touched now starts. */
function mapSpans(
  spans: readonly MathSpan[],
  changes: ChangeSet,
): { mapped: MathSpan[]; touchedFrom: number } {
  const mapped: MathSpan[] = [];
  let touchedFrom = Infinity;
  for (const span of spans) {
    const from = changes.mapPos(span.from, -1);
    // Spans the edit touched are found again by the rescan, from their start.
    if (changes.touchesRange(span.from, span.to))
      touchedFrom = Math.min(touchedFrom, from);
    else mapped.push({ ...span, from, to: from + (span.to - span.from) });
  }
  return { mapped, touchedFrom };
}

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

/** Moves `start` back so no span or unclosed `$$` whose search reached it is cut by it. */
function restartPoint(index: MathIndex, start: number): number {
  let at = start;
  for (let moved = true; moved;) {
    moved = false;
    for (const item of index.open)
      if (item.from < at && item.stop >= at) {
        at = item.from;
        moved = true;
      }
    const span = index.spans[lowerBound(index.spans, at, (s) => s.to)];
    if (span && span.from < at) {
      at = span.from;
      moved = true;
    }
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
  const keep = lowerBound(index.spans, from, (span) => span.from);
  const old = index.spans;
  let resume = old.length;
  const result = scan(
    doc,
    tree,
    from,
    (span) => {
      const i = lowerBound(old, span.from, (s) => s.from);
      const match = old[i];
      if (
        !match ||
        match.to !== span.to ||
        match.display !== span.display ||
        match.touchesCode !== span.touchesCode
      )
        return false;
      resume = i;
      return true;
    },
    syncFrom,
  );
  const end = result.end;
  return {
    spans: [...old.slice(0, keep), ...result.spans, ...old.slice(resume)],
    open: [
      ...index.open.filter((item) => item.from < from),
      ...result.open,
      ...index.open.filter((item) => item.from >= end),
    ],
    parsedTo: tree.length,
    changed: { from, to: end },
  };
}

function fullIndex(state: EditorState): MathIndex {
  const tree = syntaxTree(state);
  const { spans, open } = scan(state.doc, tree, 0);
  return { spans, open, parsedTo: tree.length };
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
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    changedFrom = Math.min(changedFrom, fromB);
    changedTo = Math.max(changedTo, toB);
  });
  const { mapped: spans, touchedFrom } = mapSpans(index.spans, tr.changes);
  const mapped: MathIndex = {
    spans,
    open: index.open.map((item) => ({
      from: tr.changes.mapPos(item.from, 1),
      stop: tr.changes.mapPos(item.stop, 1),
    })),
    parsedTo: tr.changes.mapPos(index.parsedTo, 1),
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
  const { spans } = mathIndex(state);
  const first = lowerBound(spans, from, (span) => span.to);
  const last = lowerBound(spans, to + 1, (span) => span.from);
  return spans.slice(first, last);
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
