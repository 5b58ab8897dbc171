/**
 * The measures of a tab drag: when a press becomes a drag, when the tab
 * leaves the strip, where it lands among the others, and which pane
 * boundary of the document area it would split at.
 */

/** A press becomes a drag after this much travel. */
export const DRAG_START_PX = 4;
/** The tab leaves the strip this far above it, below its band, or beside the window. */
export const DETACH_ABOVE_PX = 24;
export const DETACH_BELOW_PX = 64;
export const DETACH_BESIDE_PX = 24;
/** A detached tab moves at most this far up and down from where it started. */
export const DETACHED_UP_PX = 24;
export const DETACHED_DOWN_PX = 40;

export interface Point {
  readonly x: number;
  readonly y: number;
}

export interface Slot {
  readonly left: number;
  readonly width: number;
}

export function movedEnough(start: Point, now: Point): boolean {
  return Math.hypot(now.x - start.x, now.y - start.y) >= DRAG_START_PX;
}

export function isDetached(
  pointer: Point,
  stripTop: number,
  windowWidth: number,
): boolean {
  return (
    pointer.y < stripTop - DETACH_ABOVE_PX ||
    pointer.y > stripTop + DETACH_BELOW_PX ||
    pointer.x < -DETACH_BESIDE_PX ||
    pointer.x > windowWidth + DETACH_BESIDE_PX
  );
}

/** The dragged tab's offset, kept between the first tab's left and the last tab's right edge. */
export function clampOffset(
  slots: readonly Slot[],
  from: number,
  offset: number,
): number {
  const own = slots[from];
  const first = slots[0];
  const last = slots[slots.length - 1];
  if (!own || !first || !last) return 0;
  const min = first.left - own.left;
  const max = last.left + last.width - (own.left + own.width);
  return Math.min(Math.max(offset, min), max);
}

/**
 * Where the dragged tab lands: the number of other tabs whose centre lies
 * left of its centre; a tab it has reached exactly counts as passed, so that
 * the clamped ends are reachable.
 */
export function targetIndex(
  slots: readonly Slot[],
  from: number,
  offset: number,
): number {
  const own = slots[from];
  if (!own) return from;
  const centre = own.left + offset + own.width / 2;
  return slots.filter((slot, index) => {
    const other = slot.left + slot.width / 2;
    if (index < from) return other < centre;
    return index > from && other <= centre;
  }).length;
}

/** How far each tab shifts while the dragged one moves from `from` to `target`. */
export function shiftOf(
  index: number,
  from: number,
  target: number,
  slotWidth: number,
): number {
  if (from < target && index > from && index <= target) return -slotWidth;
  if (target < from && index >= target && index < from) return slotWidth;
  return 0;
}

/** The pane boundary nearest to `x` (0 .. panes), boundaries at the cumulative widths. */
export function splitSlot(
  sizes: readonly number[],
  areaLeft: number,
  areaWidth: number,
  x: number,
): number {
  let best = 0;
  let bestDistance = Infinity;
  let edge = 0;
  for (let slot = 0; slot <= sizes.length; slot += 1) {
    const distance = Math.abs(areaLeft + edge * areaWidth - x);
    if (distance < bestDistance) {
      best = slot;
      bestDistance = distance;
    }
    edge += sizes[slot] ?? 0;
  }
  return best;
}

/** Each pane's width fraction: the stored sizes when they fit, else equal shares. */
export function paneFractions(
  count: number,
  sizes: readonly number[],
): number[] {
  if (sizes.length === count && sizes.every((size) => size > 0)) {
    const total = sizes.reduce((sum, size) => sum + size, 0);
    return sizes.map((size) => size / total);
  }
  return Array.from({ length: count }, () => 1 / count);
}

/** Smallest pane, in CSS pixels, that a divider drag leaves. */
export const MIN_PANE_PX = 260;

/**
 * The widths of panes i-1 and i after their divider moved by `travel` px:
 * each keeps at least min(half their combined width, 260 px); the others
 * stay.
 */
export function dragDivider(
  sizes: readonly number[],
  index: number,
  travel: number,
  containerWidth: number,
): number[] {
  const left = sizes[index - 1];
  const right = sizes[index];
  if (left === undefined || right === undefined || containerWidth <= 0)
    return [...sizes];
  const pair = left + right;
  const min = Math.min(pair / 2, MIN_PANE_PX / containerWidth);
  const moved = Math.min(
    Math.max(left + travel / containerWidth, min),
    pair - min,
  );
  const next = [...sizes];
  next[index - 1] = moved;
  next[index] = pair - moved;
  return next;
}
