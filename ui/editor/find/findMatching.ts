/**
 * What a find query matches. By default the text is literal: every character
 * stands for itself. Whole-word and regular-expression matching are options.
 */

export interface FindQuery {
  readonly text: string;
  readonly caseSensitive: boolean;
  readonly wholeWord: boolean;
  readonly regexp: boolean;
}

export const EMPTY_QUERY: FindQuery = {
  text: "",
  caseSensitive: false,
  wholeWord: false,
  regexp: false,
};

export function sameQuery(a: FindQuery, b: FindQuery): boolean {
  return (
    a.text === b.text &&
    a.caseSensitive === b.caseSensitive &&
    a.wholeWord === b.wholeWord &&
    a.regexp === b.regexp
  );
}

/** The syntax characters of a Unicode pattern; escaping anything else is an error there. */
const SPECIAL = /[\\^$.*+?()[\]{}|]/g;

export function escapePattern(text: string): string {
  return text.replace(SPECIAL, "\\$&");
}

const WORD_CHAR = "[\\p{L}\\p{M}\\p{N}_]";

/**
 * The global pattern of `query`; null for an empty text or an invalid
 * regular expression, which match nothing.
 */
export function findPattern(query: FindQuery): RegExp | null {
  if (query.text === "") return null;
  let source = query.regexp ? query.text : escapePattern(query.text);
  if (query.wholeWord)
    source = `(?<!${WORD_CHAR})(?:${source})(?!${WORD_CHAR})`;
  const flags = `gu${query.caseSensitive ? "" : "i"}${query.regexp ? "m" : ""}`;
  try {
    return new RegExp(source, flags);
  } catch {
    return null;
  }
}

/** Whether `query` is a regular expression the engine refuses. */
export function invalidPattern(query: FindQuery): boolean {
  return query.text !== "" && findPattern(query) === null;
}

/**
 * Calls `found` for each non-empty match of `pattern` in `text` from
 * `start`, with positions shifted by `offset`, until `found` returns false
 * or `stop` says so (checked every few hundred matches); returns where the
 * search stopped, or -1 when it reached the end.
 */
export function scanMatches(
  text: string,
  pattern: RegExp,
  start: number,
  offset: number,
  found: (from: number, to: number) => boolean | void,
  stop?: () => boolean,
): number {
  pattern.lastIndex = start;
  let steps = 0;
  for (;;) {
    const match = pattern.exec(text);
    if (!match) return -1;
    const at = match.index;
    const length = match[0].length;
    if (length === 0) {
      // An empty match marks nothing; step past it (a whole code point).
      const code = text.codePointAt(at) ?? 0;
      pattern.lastIndex = at + (code > 0xffff ? 2 : 1);
      if (pattern.lastIndex > text.length) return -1;
      continue;
    }
    if (found(offset + at, offset + at + length) === false)
      return pattern.lastIndex;
    steps += 1;
    if (stop && (steps & 255) === 0 && stop()) return pattern.lastIndex;
  }
}

export interface MatchRange {
  readonly from: number;
  readonly to: number;
}

/** Every match of `query` in `text`. */
export function findMatches(text: string, query: FindQuery): MatchRange[] {
  const pattern = findPattern(query);
  const out: MatchRange[] = [];
  if (pattern)
    scanMatches(text, pattern, 0, 0, (from, to) => void out.push({ from, to }));
  return out;
}
