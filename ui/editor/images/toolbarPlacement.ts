/**
 * Where a floating toolbar sits above its target: 8 px above it, pushed down
 * while the scroller's top edge would hide it, but never further than 8 px
 * above the target's bottom; gone once the whole target has scrolled away.
 */

const MARGIN = 8;

export interface BarPlacement {
  /** How far the bar is pushed down from its place above the target. */
  readonly shift: number;
  readonly gone: boolean;
}

/** The placement for a target from `top` to `bottom`, a bar `height` high, under a scroller whose top is `scrollerTop` (all on screen). */
export function barPlacement(
  top: number,
  bottom: number,
  height: number,
  scrollerTop: number,
): BarPlacement {
  const allowedTop = Math.max(scrollerTop, 0) + MARGIN;
  const wanted = top - MARGIN - height;
  const lowest = bottom - MARGIN - height;
  const shift =
    wanted < allowedTop
      ? Math.max(0, Math.min(allowedTop - wanted, lowest - wanted))
      : 0;
  return { shift, gone: bottom < allowedTop };
}
