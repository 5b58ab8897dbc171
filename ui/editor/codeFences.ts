/**
 * The lines of a fenced code block: where it opens, whether it is closed,
 * its info string and its body. Pure functions of the text, so the preview,
 * the copy button and the diagrams agree on what a block is.
 */
import type { Text } from "@codemirror/state";

export interface FenceOpening {
  /** The fence character: a backtick or a tilde. */
  readonly char: string;
  /** How many fence characters open the block. */
  readonly length: number;
  /** The info string, trimmed. */
  readonly info: string;
}

const OPENING = /^ {0,3}(`{3,}|~{3,})(.*)$/;

/** The fence that `lineText` opens, or null when it opens none. */
export function parseFenceOpening(lineText: string): FenceOpening | null {
  const match = OPENING.exec(lineText);
  if (!match) return null;
  const fence = match[1]!;
  const info = match[2]!.trim();
  // A backtick fence's info string may not hold backticks: that is inline code.
  if (fence[0] === "`" && info.includes("`")) return null;
  return { char: fence[0]!, length: fence.length, info };
}

/** Whether `lineText` closes a block opened by `opening`. */
export function closesFence(lineText: string, opening: FenceOpening): boolean {
  const run = lineText.trim();
  return (
    run.length >= opening.length &&
    [...run].every((char) => char === opening.char)
  );
}

export interface FencedBlock extends FenceOpening {
  /** The block's start: the start of its opening line. */
  readonly from: number;
  /** The end of its closing line. */
  readonly to: number;
  readonly firstLine: number;
  readonly lastLine: number;
}

/**
 * The closed block whose lines run from the line at `from` to the line at
 * `to`, as the grammar delimits a fenced code node; null when the first line
 * opens no fence or the last line does not close it.
 */
export function closedBlockAt(
  doc: Text,
  from: number,
  to: number,
): FencedBlock | null {
  const first = doc.lineAt(from);
  const last = doc.lineAt(to);
  if (last.number <= first.number) return null;
  const opening = parseFenceOpening(first.text);
  if (!opening || !closesFence(last.text, opening)) return null;
  return {
    ...opening,
    from: first.from,
    to: last.to,
    firstLine: first.number,
    lastLine: last.number,
  };
}

/** The text between the fences, without the line break before the closing fence. */
export function blockBody(doc: Text, block: FencedBlock): string {
  if (block.lastLine - block.firstLine < 2) return "";
  return doc.sliceString(
    doc.line(block.firstLine + 1).from,
    doc.line(block.lastLine - 1).to,
  );
}

export function isMermaid(block: FenceOpening): boolean {
  return block.info.toLowerCase() === "mermaid";
}
