/** Code spans and fences that hold any text: their backtick runs are longer than any inside. */

/** The length of the longest run of backticks in `text`. */
export function longestBacktickRun(text: string): number {
  let longest = 0;
  for (const match of text.matchAll(/`+/g))
    longest = Math.max(longest, match[0].length);
  return longest;
}

/**
 * `text` as a code span; a space pads both ends when it starts or ends with
 * a backtick, since a reader drops one space from each end.
 */
export function inlineCode(text: string): string {
  const ticks = "`".repeat(longestBacktickRun(text) + 1);
  const pad = text.startsWith("`") || text.endsWith("`") ? " " : "";
  return `${ticks}${pad}${text}${pad}${ticks}`;
}

/** `code` in a fenced block with the info string `language`, the fence at least three backticks. */
export function fencedCode(code: string, language = ""): string {
  const fence = "`".repeat(Math.max(3, longestBacktickRun(code) + 1));
  return `${fence}${language}\n${code}\n${fence}`;
}
