/** Reading and placing a go-to-line answer: `line` or `line:column`. */
import type { Text } from "@codemirror/state";

export interface LineTarget {
  readonly line: number;
  /** Counts from 1; null when only a line was given. */
  readonly column: number | null;
}

export const LINE_TARGET_ERROR = "Enter a line number, or line:column.";

/** The target written in `input`, or null when it is not digits with an optional `:digits`. */
export function parseLineTarget(input: string): LineTarget | null {
  const match = /^(\d+)(?::(\d+))?$/.exec(input.trim());
  if (!match) return null;
  return {
    line: Number(match[1]),
    column: match[2] === undefined ? null : Number(match[2]),
  };
}

/**
 * The document position of `target`: the line clamped to the document, the
 * column to the line (a column below 1 counts as 1, so it never leaves the line).
 */
export function lineTargetPosition(doc: Text, target: LineTarget): number {
  const line = doc.line(Math.min(Math.max(target.line, 1), doc.lines));
  if (target.column === null) return line.from;
  return Math.min(line.to, line.from + Math.max(target.column, 1) - 1);
}
