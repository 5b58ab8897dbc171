/** Formatting marks toggled around a text selection inside a cell's source. */

export interface CellEdit {
  readonly source: string;
  readonly from: number;
  readonly to: number;
}

/**
 * Removes `mark` right outside the selection, else at both of its ends,
 * else wraps the selection in it; the inner text stays selected.
 */
export function toggleMark(edit: CellEdit, mark: string): CellEdit {
  const { source, from, to } = edit;
  const n = mark.length;
  if (
    source.slice(from - n, from) === mark &&
    source.slice(to, to + n) === mark
  )
    return {
      source:
        source.slice(0, from - n) +
        source.slice(from, to) +
        source.slice(to + n),
      from: from - n,
      to: to - n,
    };
  if (
    to - from >= 2 * n &&
    source.slice(from, from + n) === mark &&
    source.slice(to - n, to) === mark
  )
    return {
      source:
        source.slice(0, from) +
        source.slice(from + n, to - n) +
        source.slice(to),
      from,
      to: to - 2 * n,
    };
  return {
    source:
      source.slice(0, from) +
      mark +
      source.slice(from, to) +
      mark +
      source.slice(to),
    from: from + n,
    to: to + n,
  };
}

/** `text` typed over the selection; the caret goes after it. */
export function replaceSelection(edit: CellEdit, text: string): CellEdit {
  const at = edit.from + text.length;
  return {
    source: edit.source.slice(0, edit.from) + text + edit.source.slice(edit.to),
    from: at,
    to: at,
  };
}
