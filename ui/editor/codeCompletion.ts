/**
 * Completion in code files: the language's snippets, keywords, types and
 * built-ins, then the identifiers already used in the file. The file's
 * words are counted once when the editor opens and then only on the lines
 * each change touches, so a keystroke never rescans the file.
 */
import {
  snippetCompletion,
  type Completion,
  type CompletionContext,
  type CompletionResult,
} from "@codemirror/autocomplete";
import type { Text } from "@codemirror/state";
import { ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { findCodeLanguage, type CodeLanguageId } from "./codeLanguages";
import { VOCABULARIES } from "./codeVocabulary";

const IDENTIFIER = /[A-Za-z_$][\w$]{2,}/g;
const WORD_BEFORE = /[\w$.:!]*/;
const WORD_CHARS = /^[\w$.:!]*$/;
/** At most this many of the file's words are offered. */
export const MAX_FILE_WORDS = 2000;

/** Adds `delta` to the count of every identifier on `text`. */
export function countWords(
  counts: Map<string, number>,
  text: string,
  delta: number,
): void {
  for (const [word] of text.matchAll(IDENTIFIER)) {
    const count = (counts.get(word) ?? 0) + delta;
    if (count > 0) counts.set(word, count);
    else counts.delete(word);
  }
}

/** Counts the lines `from`..`to` (numbers, inclusive) of `doc`. */
function countLines(
  counts: Map<string, number>,
  doc: Text,
  lines: readonly [number, number][],
  delta: number,
) {
  for (const [first, last] of lines)
    for (let n = first; n <= last; n += 1)
      countWords(counts, doc.line(n).text, delta);
}

/** The line spans that changed ranges cover, merged so no line counts twice. */
function mergedLines(doc: Text, ranges: [number, number][]) {
  const spans: [number, number][] = [];
  for (const [from, to] of ranges) {
    const first = doc.lineAt(from).number;
    const last = doc.lineAt(to).number;
    const previous = spans[spans.length - 1];
    if (previous && first <= previous[1])
      previous[1] = Math.max(previous[1], last);
    else spans.push([first, last]);
  }
  return spans;
}

/** The identifiers of the file and how often each occurs, kept in step with each change. */
export class WordIndex {
  readonly counts = new Map<string, number>();

  constructor(doc: Text) {
    countLines(this.counts, doc, [[1, doc.lines]], 1);
  }

  update(update: ViewUpdate) {
    if (!update.docChanged) return;
    const before: [number, number][] = [];
    const after: [number, number][] = [];
    update.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
      before.push([fromA, toA]);
      after.push([fromB, toB]);
    });
    countLines(
      this.counts,
      update.startState.doc,
      mergedLines(update.startState.doc, before),
      -1,
    );
    countLines(
      this.counts,
      update.state.doc,
      mergedLines(update.state.doc, after),
      1,
    );
  }
}

export const wordIndex = ViewPlugin.fromClass(
  class {
    readonly index: WordIndex;
    constructor(view: { state: { doc: Text } }) {
      this.index = new WordIndex(view.state.doc);
    }
    update(update: ViewUpdate) {
      this.index.update(update);
    }
  },
);

const baseOptions = new Map<CodeLanguageId, Completion[]>();

/** The snippets, keywords, types and built-ins of a language, in that order. */
export function languageOptions(id: CodeLanguageId): Completion[] {
  let options = baseOptions.get(id);
  if (!options) {
    const vocabulary = VOCABULARIES[id];
    options = [
      ...vocabulary.snippets.map((snippet) =>
        snippetCompletion(snippet.body, {
          label: snippet.label,
          detail: snippet.detail,
          type: "snippet",
        }),
      ),
      ...vocabulary.keywords.map((label) => ({ label, type: "snippet" })),
      ...vocabulary.types.map((label) => ({ label, type: "type" })),
      ...vocabulary.builtins.map((label) => ({
        label,
        type: "function",
        detail: "built-in",
      })),
    ];
    baseOptions.set(id, options);
  }
  return options;
}

/**
 * The file's words as options ranked below the language's own: none that
 * the language already offers, and not the typed word when it occurs only
 * where it is being typed.
 */
export function fileWordOptions(
  counts: ReadonlyMap<string, number>,
  taken: readonly Completion[],
  typed: string,
): Completion[] {
  const labels = new Set(taken.map((option) => option.label));
  const options: Completion[] = [];
  for (const [word, count] of counts) {
    if (options.length === MAX_FILE_WORDS) break;
    if (labels.has(word) || (word === typed && count <= 1)) continue;
    options.push({
      label: word,
      type: /^[A-Z]/.test(word) ? "class" : "variable",
      boost: -1,
    });
  }
  return options;
}

export function codeCompletionSource(
  context: CompletionContext,
): CompletionResult | null {
  const id = context.state.languageDataAt<string>("qyCodeLang", context.pos)[0];
  const language = id === undefined ? undefined : findCodeLanguage(id);
  if (!language) return null;
  const word = context.matchBefore(WORD_BEFORE);
  if (!word || (word.from === word.to && !context.explicit)) return null;
  const own = languageOptions(language.id);
  const counts = context.view?.plugin(wordIndex)?.index.counts ?? new Map();
  return {
    from: word.from,
    options: [...own, ...fileWordOptions(counts, own, word.text)],
    validFor: WORD_CHARS,
  };
}
