/**
 * Double underscores around part of a word (`foo__bar__baz`): the grammar
 * leaves them as text, the preview underlines what they enclose.
 */

/** Two underscores, non-white text, two underscores; a third on either side is no pair. */
const PAIRED = /(?<!_)__(\S+?)__(?!_)/g;
const WORD_END = /[\p{L}\p{N}]$/u;
const WORD_START = /^[\p{L}\p{N}]/u;

/**
 * Whether the underscore at `pos` of `text` is escaped: an odd number of
 * backslashes before it, counted past the underscores right before it.
 */
export function underscoreEscaped(text: string, pos: number): boolean {
  let at = pos - 1;
  while (at >= 0 && text[at] === "_") at -= 1;
  let backslashes = 0;
  for (; at >= 0 && text[at] === "\\"; at -= 1) backslashes += 1;
  return backslashes % 2 === 1;
}

/**
 * The unescaped pairs of `text` with a letter or digit right before or right
 * after them, as [start, end) offsets of the whole match; others are left to
 * the grammar's strong emphasis.
 */
export function intrawordPairs(text: string): [number, number][] {
  const pairs: [number, number][] = [];
  for (const match of text.matchAll(PAIRED)) {
    const start = match.index ?? 0;
    const end = start + match[0].length;
    if (underscoreEscaped(text, start) || underscoreEscaped(text, end - 2))
      continue;
    if (
      !WORD_END.test(text.slice(Math.max(0, start - 2), start)) &&
      !WORD_START.test(text.slice(end, end + 2))
    )
      continue;
    pairs.push([start, end]);
  }
  return pairs;
}
