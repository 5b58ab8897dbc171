/**
 * Pagination of the page view: where spacers go so that no line or block
 * crosses the bottom margin of a sheet, and headings stay with what follows
 * them. A pass starts just before the first changed block and stops at the
 * first sheet past the change that still starts with the same block, so an
 * edit costs a sheet or two, not the length of the note.
 */
import { SHEET_GAP, type PageGeometry } from "./pageGeometry";

/** One line block as the editor lays it out, in the content's pixels. */
export interface LayoutBlock {
  readonly from: number;
  /** Top below the first sheet's content top, its current spacer included. */
  readonly top: number;
  /** Height with its current spacer. */
  readonly height: number;
  /** The spacer before it now (0 for none). */
  readonly spacer: number;
  readonly heading: boolean;
}

export interface BlockSource {
  /** The block holding position `pos`. */
  at(pos: number): LayoutBlock;
  /** The block after `block`, or null at the end. */
  next(block: LayoutBlock): LayoutBlock | null;
  /** The block before `block`, or null at the start. */
  previous(block: LayoutBlock): LayoutBlock | null;
}

export interface PaginationResult {
  /** New spacers from `from` up to (not including) `to`; spacers elsewhere stay. */
  readonly from: number;
  readonly to: number;
  readonly spacers: ReadonlyArray<readonly [number, number]>;
  /** The sheet count, or null when the pass stopped early (unchanged). */
  readonly pages: number | null;
}

const FIT_TOLERANCE = 0.5;
/** A spacer this close to its new size is left alone, so layouts do not jitter. */
const KEEP_WITHIN = 1;

const round = (value: number) => Math.round(value * 100) / 100;

/**
 * Places the blocks from the one before `dirty` onwards. `changedTo` is the
 * end of the changed text; past it the pass may stop early. Geometry is in
 * the content's pixels (already scaled by any zoom).
 */
export function paginate(
  source: BlockSource,
  geometry: PageGeometry,
  dirty: number,
  changedTo: number,
  gap: number = SHEET_GAP,
): PaginationResult {
  const { height: H, margin: M } = geometry;
  const pitch = H + gap;
  const contentTop = (sheet: number) => sheet * pitch + M;
  const contentBottom = (sheet: number) => sheet * pitch + H - M;
  const natural = (block: LayoutBlock) =>
    Math.max(1, block.height - block.spacer);

  let block: LayoutBlock | null = source.at(dirty);
  // A heading just above may have to follow the changed block to a new sheet.
  block = source.previous(block) ?? block;
  const from = block.from;
  const spacers: Array<readonly [number, number]> = [];
  // Rendered positions still hold the old spacers; this is how far the new
  // ones moved everything below the blocks already placed.
  let shift = 0;
  let y = M;
  for (; block; block = source.next(block)) {
    y = M + block.top + shift;
    const start = y;
    let sheet = Math.max(0, Math.floor((y + gap / 2) / pitch));
    if (y > contentBottom(sheet) + FIT_TOLERANCE) sheet += 1;
    const k = natural(block);
    for (;;) {
      if (y < contentTop(sheet)) y = contentTop(sheet);
      const atTop = y <= contentTop(sheet) + FIT_TOLERANCE;
      let needed = k;
      if (block.heading) {
        const following = source.next(block);
        if (following) needed += natural(following);
      }
      const fits =
        y + needed <= contentBottom(sheet) + FIT_TOLERANCE ||
        // A lone block taller than a sheet stays where it starts, and a
        // heading whose section is too long to follow it starts here anyway.
        (y + k <= contentBottom(sheet) + FIT_TOLERANCE && needed > H - 2 * M);
      if (fits || atTop) break;
      sheet += 1;
    }
    let spacer = round(y - start);
    if (Math.abs(spacer - block.spacer) < KEEP_WITHIN) spacer = block.spacer;
    if (spacer > 0) spacers.push([block.from, spacer]);
    shift += spacer - block.spacer;
    const next = source.next(block);
    // A block that keeps its sheet-top spacer past the change, with nothing
    // above it moved, starts its sheet as before: the rest is in place.
    if (
      next &&
      spacer > 0 &&
      spacer === block.spacer &&
      block.from > changedTo &&
      Math.abs(shift) < 0.01
    ) {
      return { from, to: next.from, spacers, pages: null };
    }
    y += k;
    if (!next) break;
  }
  const lastSheet = Math.max(0, Math.floor((y - FIT_TOLERANCE) / pitch));
  return { from, to: Infinity, spacers, pages: lastSheet + 1 };
}
