/**
 * Writing a table back into the note: only what differs, line by line when
 * the line count stays, so history and other views see small changes.
 */
import type { ChangeSpec } from "@codemirror/state";

/** The change turning `before` into `after` at `from`: the differing middle. */
function middleChange(
  before: string,
  after: string,
  from: number,
): ChangeSpec | null {
  if (before === after) return null;
  let start = 0;
  const max = Math.min(before.length, after.length);
  while (start < max && before[start] === after[start]) start += 1;
  let end = 0;
  while (
    end < max - start &&
    before[before.length - 1 - end] === after[after.length - 1 - end]
  )
    end += 1;
  return {
    from: from + start,
    to: from + before.length - end,
    insert: after.slice(start, after.length - end),
  };
}

/** The changes turning the table text `before`, standing at `from`, into `after`. */
export function tableChanges(
  before: string,
  after: string,
  from: number,
): ChangeSpec[] {
  const old = before.split("\n");
  const next = after.split("\n");
  if (old.length !== next.length) {
    const change = middleChange(before, after, from);
    return change ? [change] : [];
  }
  const changes: ChangeSpec[] = [];
  let at = from;
  old.forEach((line, i) => {
    const change = middleChange(line, next[i]!, at);
    if (change) changes.push(change);
    at += line.length + 1;
  });
  return changes;
}

/** The changes replacing line `index` of the table at `from` by `line`. */
export function lineChange(
  source: string,
  index: number,
  line: string,
  from: number,
): { changes: ChangeSpec[]; next: string } | null {
  let start = 0;
  for (let i = 0; i < index; i += 1) {
    start = source.indexOf("\n", start) + 1;
    if (start === 0) return null;
  }
  const endAt = source.indexOf("\n", start);
  const end = endAt < 0 ? source.length : endAt;
  const change = middleChange(source.slice(start, end), line, from + start);
  return {
    changes: change ? [change] : [],
    next: source.slice(0, start) + line + source.slice(end),
  };
}
