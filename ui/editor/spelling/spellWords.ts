/**
 * Words as the spell checker sees them: runs of letters and combining marks,
 * joined across an apostrophe, a right single quotation mark or a period
 * when more letters follow (don't, it’s and e.g are one word each). Words
 * inside web addresses and mail addresses are not words.
 */

export interface WordAt {
  readonly word: string;
  readonly from: number;
  readonly to: number;
}

const WORD = /[\p{L}\p{M}]+(?:['’.][\p{L}\p{M}]+)*/gu;
/** Tokens that are addresses: their parts are never checked. */
const ADDRESS = /\S*(?::\/\/|www\.|@)\S*/giu;

function addressSpans(text: string): [number, number][] {
  if (!/:\/\/|www\.|@/i.test(text)) return [];
  return [...text.matchAll(ADDRESS)].map((m) => [
    m.index,
    m.index + m[0].length,
  ]);
}

/** The words of `text` with their offsets. */
export function wordsIn(text: string): WordAt[] {
  const skip = addressSpans(text);
  const out: WordAt[] = [];
  for (const match of text.matchAll(WORD)) {
    const from = match.index;
    const to = from + match[0].length;
    if (skip.some(([a, b]) => a <= from && to <= b)) continue;
    out.push({ word: match[0], from, to });
  }
  return out;
}

/** The word of `text` containing `offset`, its ends included. */
export function wordAround(text: string, offset: number): WordAt | null {
  return (
    wordsIn(text).find((word) => word.from <= offset && offset <= word.to) ??
    null
  );
}

/** The form words are compared and cached by. */
export function wordKey(word: string, language: string): string {
  try {
    return word.toLocaleLowerCase(language);
  } catch {
    return word.toLowerCase();
  }
}

/** The language the checker is asked in: the engine's, else US English. */
export function spellLanguage(): string {
  return (typeof navigator !== "undefined" && navigator.language) || "en-US";
}
