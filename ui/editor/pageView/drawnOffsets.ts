/**
 * How far drawn blocks sit below where the editor's height map puts them.
 * The height map measures block widgets (tables, diagrams) by their border
 * boxes, so their vertical margins push everything after them down on screen
 * without the map knowing. Sheet breaks must follow what is drawn.
 */
import type { EditorView } from "@codemirror/view";

/** Offsets by block start, in ascending order: each holds until the next. */
export type DrawnOffsets = ReadonlyArray<readonly [number, number]>;

/** The offset that applies at `pos`: the last one recorded at or before it. */
export function offsetAt(offsets: DrawnOffsets, pos: number): number {
  let low = 0;
  let high = offsets.length - 1;
  let found = 0;
  while (low <= high) {
    const mid = (low + high) >> 1;
    const [at, offset] = offsets[mid]!;
    if (at <= pos) {
      found = offset;
      low = mid + 1;
    } else high = mid - 1;
  }
  return found;
}

/**
 * Measures every drawn block of `view` against the height map. Must run in
 * a measure's read phase, when the layout is current.
 */
export function measureDrawnOffsets(view: EditorView): DrawnOffsets {
  const offsets: Array<readonly [number, number]> = [];
  const documentTop = view.documentTop;
  const scale = view.scaleY || 1;
  let last = Number.NaN;
  let lastPos = -1;
  for (const child of view.contentDOM.children) {
    if (!(child instanceof HTMLElement) || child.classList.contains("cm-gap"))
      continue;
    let pos: number;
    try {
      pos = view.posAtDOM(child, 0);
    } catch {
      continue;
    }
    // A spacer and the line after it are one block: the first child counts.
    if (pos === lastPos) continue;
    lastPos = pos;
    // Lines carry no margins; only widgets are asked for theirs.
    const margin = child.classList.contains("cm-line")
      ? 0
      : parseFloat(getComputedStyle(child).marginTop) || 0;
    const drawnTop =
      (child.getBoundingClientRect().top - documentTop) / scale - margin;
    const offset =
      Math.round((drawnTop - view.lineBlockAt(pos).top) * 100) / 100;
    if (offset !== last) offsets.push([pos, offset]);
    last = offset;
  }
  return offsets;
}
