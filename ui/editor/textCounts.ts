/**
 * Word and character counts. Words are runs of non-white-space characters;
 * characters are UTF-16 code units, with a line break counted once however
 * the file writes it. A document's count follows its edits: only the words
 * around each changed range are counted again, so typing costs the same in a
 * large note as in a small one.
 */
import { StateField, type EditorSelection, type Text } from "@codemirror/state";

export interface Counts {
  readonly words: number;
  readonly chars: number;
}

const RUNS = /\S+/g;
const SPACE = /\s/;
/** How far a word's edge is looked for per read. */
const EDGE_CHUNK = 64;

function countRuns(text: string): number {
  let runs = 0;
  RUNS.lastIndex = 0;
  while (RUNS.exec(text)) runs += 1;
  return runs;
}

function isSpace(char: string | undefined): boolean {
  return char === undefined || SPACE.test(char);
}

/** The counts of a whole text such as a file's content. */
export function countText(text: string): Counts {
  let crlf = 0;
  for (
    let at = text.indexOf("\r\n");
    at >= 0;
    at = text.indexOf("\r\n", at + 2)
  )
    crlf += 1;
  return { words: countRuns(text), chars: text.length - crlf };
}

/** Text read at a time when counting: large pieces, since reading line by line costs a call per line. */
const COUNT_CHUNK = 1 << 16;

/** The words of `doc` between `from` and `to`, read piece by piece. */
export function countWordsIn(doc: Text, from: number, to: number): number {
  let words = 0;
  let inWord = false;
  for (let at = from; at < to; at += COUNT_CHUNK) {
    const piece = doc.sliceString(at, Math.min(to, at + COUNT_CHUNK));
    if (piece.length === 0) continue;
    words += countRuns(piece);
    if (inWord && !isSpace(piece[0])) words -= 1;
    inWord = !isSpace(piece[piece.length - 1]);
  }
  return words;
}

/** The start of the word that `pos` touches from the right, or `pos`. */
function wordStart(doc: Text, pos: number): number {
  while (pos > 0) {
    const from = Math.max(0, pos - EDGE_CHUNK);
    const text = doc.sliceString(from, pos);
    let at = text.length;
    while (at > 0 && !isSpace(text[at - 1])) at -= 1;
    if (at > 0) return from + at;
    pos = from;
  }
  return 0;
}

/** The end of the word that `pos` touches from the left, or `pos`. */
function wordEnd(doc: Text, pos: number): number {
  while (pos < doc.length) {
    const to = Math.min(doc.length, pos + EDGE_CHUNK);
    const text = doc.sliceString(pos, to);
    let at = 0;
    while (at < text.length && !isSpace(text[at])) at += 1;
    if (at < text.length) return pos + at;
    pos = to;
  }
  return doc.length;
}

/** The document's word count, kept up to date from each transaction's changed ranges. */
export const documentWords = StateField.define<number>({
  create: (state) => countWordsIn(state.doc, 0, state.doc.length),
  update(words, tr) {
    if (!tr.docChanged) return words;
    const before = tr.startState.doc;
    // Each changed range widened to whole words; touching spans join so no word is counted twice.
    const spans: [number, number][] = [];
    tr.changes.iterChangedRanges((fromA, toA) => {
      const from = wordStart(before, fromA);
      const to = wordEnd(before, toA);
      const last = spans[spans.length - 1];
      if (last && from <= last[1]) last[1] = Math.max(last[1], to);
      else spans.push([from, to]);
    });
    let next = words;
    for (const [from, to] of spans) {
      next -= countWordsIn(before, from, to);
      next += countWordsIn(
        tr.newDoc,
        tr.changes.mapPos(from, -1),
        tr.changes.mapPos(to, 1),
      );
    }
    return next;
  },
});

/** The selected characters over every range, without reading the text. */
export function selectedChars(selection: EditorSelection): number {
  let chars = 0;
  for (const range of selection.ranges) chars += range.to - range.from;
  return chars;
}

/** The selected words and characters, added up over every range. */
export function countSelection(doc: Text, selection: EditorSelection): Counts {
  let words = 0;
  for (const range of selection.ranges)
    if (!range.empty) words += countWordsIn(doc, range.from, range.to);
  return { words, chars: selectedChars(selection) };
}
