/**
 * Document links: `[[target]]` and `[[target|label]]`. A link never spans a
 * line, is not taken when escaped by an odd number of backslashes, and never
 * starts inside code: fenced blocks (an unclosed fence runs to the end),
 * lines indented by four spaces or a tab, and inline code spans.
 */

export interface Wikilink {
  /** Positions of `[[` and after `]]`. */
  readonly from: number;
  readonly to: number;
  /** The target, trimmed; never empty. */
  readonly target: string;
  /** The label, or the target as written when there is none. */
  readonly label: string;
  readonly hasLabel: boolean;
}

const LINK = /\[\[([^\]|\r\n]+)(?:\|([^\]\r\n]*))?\]\]/g;
const INLINE_CODE = /(?<!`)(`+)(?!`)[^`\r\n]*?(?<!`)\1(?!`)/g;
const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/** Lines indented by four spaces or a tab are code. */
export function isIndentedCode(line: string): boolean {
  return line.startsWith("    ") || line.startsWith("\t");
}

function escaped(text: string, at: number): boolean {
  let slashes = 0;
  for (let i = at - 1; i >= 0 && text[i] === "\\"; i -= 1) slashes += 1;
  return slashes % 2 === 1;
}

/** The links of one line that is not code as a whole; positions are shifted by `offset`. */
export function lineWikilinks(line: string, offset = 0): Wikilink[] {
  if (!line.includes("[[")) return [];
  const code: [number, number][] = [];
  if (line.includes("`"))
    for (const span of line.matchAll(INLINE_CODE))
      code.push([span.index, span.index + span[0].length]);
  const out: Wikilink[] = [];
  LINK.lastIndex = 0;
  for (let match = LINK.exec(line); match; match = LINK.exec(line)) {
    const at = match.index;
    const written = match[1] ?? "";
    const target = written.trim();
    const skip =
      target === "" ||
      escaped(line, at) ||
      code.some(([from, to]) => from <= at && at < to);
    if (skip) {
      LINK.lastIndex = at + 1;
      continue;
    }
    const hasLabel = match[2] !== undefined;
    out.push({
      from: offset + at,
      to: offset + at + match[0].length,
      target,
      label: hasLabel ? (match[2] ?? "") : written,
      hasLabel,
    });
  }
  return out;
}

/** Calls `visit` with each line of `text` that is outside fenced and indented code. */
export function eachProseLine(
  text: string,
  visit: (line: string, from: number) => void,
): void {
  let fence: { char: string; length: number } | null = null;
  let from = 0;
  while (from <= text.length) {
    let end = text.indexOf("\n", from);
    if (end < 0) end = text.length;
    const line = text.slice(from, end).replace(/\r$/, "");
    if (fence) {
      const close = new RegExp(
        `^ {0,3}${fence.char === "`" ? "`" : "~"}{${fence.length},}\\s*$`,
      );
      if (close.test(line)) fence = null;
    } else {
      const open = FENCE.exec(line);
      if (open?.[1]) fence = { char: open[1][0]!, length: open[1].length };
      else if (!isIndentedCode(line)) visit(line, from);
    }
    from = end + 1;
  }
}

/** Every link of a whole text. */
export function scanWikilinks(text: string): Wikilink[] {
  if (!text.includes("[[")) return [];
  const out: Wikilink[] = [];
  eachProseLine(text, (line, from) => {
    if (line.includes("[[")) out.push(...lineWikilinks(line, from));
  });
  return out;
}
