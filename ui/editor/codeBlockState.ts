/**
 * Per-editor state of fenced code blocks, each keyed by the block's start
 * and mapped through every change so that it stays with its block: which
 * blocks show extended (unwrapped) lines, and how far each extended block
 * is scrolled sideways.
 */
import {
  MapMode,
  StateEffect,
  StateField,
  type ChangeDesc,
} from "@codemirror/state";

/** Moves `starts` through `changes`; a start whose text was deleted is dropped. */
export function mapBlockStarts(
  starts: readonly number[],
  changes: ChangeDesc,
): number[] {
  const mapped: number[] = [];
  for (const start of starts) {
    // The start follows text inserted right before it: it is the block's first character.
    const next = changes.mapPos(start, 1, MapMode.TrackDel);
    if (next !== null && !mapped.includes(next)) mapped.push(next);
  }
  return mapped;
}

export const toggleExtended = StateEffect.define<number>();

/** The starts of the blocks switched to extended lines; every other block wraps. */
export const extendedBlocks = StateField.define<readonly number[]>({
  create: () => [],
  update(starts, tr) {
    let next = tr.docChanged ? mapBlockStarts(starts, tr.changes) : starts;
    for (const effect of tr.effects) {
      if (!effect.is(toggleExtended)) continue;
      next = next.includes(effect.value)
        ? next.filter((start) => start !== effect.value)
        : [...next, effect.value];
    }
    return next;
  },
});

export interface CodeScroll {
  readonly block: number;
  readonly offset: number;
}

export const setCodeScroll = StateEffect.define<CodeScroll>();

/** The sideways offset of every extended block that is scrolled. */
export const codeScrollOffsets = StateField.define<ReadonlyMap<number, number>>(
  {
    create: () => new Map(),
    update(offsets, tr) {
      let next = offsets;
      if (tr.docChanged && offsets.size > 0) {
        const moved = new Map<number, number>();
        for (const [block, offset] of offsets) {
          const at = tr.changes.mapPos(block, 1, MapMode.TrackDel);
          if (at !== null) moved.set(at, offset);
        }
        next = moved;
      }
      for (const effect of tr.effects) {
        if (!effect.is(setCodeScroll)) continue;
        const { block, offset } = effect.value;
        if ((next.get(block) ?? 0) === offset) continue;
        const changed = new Map(next);
        if (offset > 0) changed.set(block, offset);
        else changed.delete(block);
        next = changed;
      }
      return next;
    },
  },
);
