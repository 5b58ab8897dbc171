/**
 * The eraser: which items a stroke of the eraser touches, and what is left
 * of them. Whole-stroke erasing removes an item; part-of-a-stroke erasing
 * cuts the points under the eraser out of pen and highlighter strokes.
 */
import { polyOf, pointInPoly, segDist } from "./geometry";
import { inkId } from "./model";
import { itemBox } from "./tiles";
import type { InkItem } from "./types";
import { isClosed } from "./types";

/**
 * What erasing at (x, y) with radius r does to the item: null when it is not
 * touched or keeps all its points, [] when it goes, else the pieces left
 * (new ids, the item's other fields, their time stamps).
 */
export function eraseAt(
  item: InkItem,
  x: number,
  y: number,
  r: number,
  partial: boolean,
): readonly InkItem[] | null {
  const reach = r + item.size / 2;
  // The item's box holds its outline padded by more than half its width:
  // a point further than r outside it touches nothing, whatever the outline.
  const box = itemBox(item);
  if (
    x < box.x - r ||
    y < box.y - r ||
    x > box.x + box.w + r ||
    y > box.y + box.h + r
  )
    return null;
  const poly = polyOf(item);
  let hit = false;
  if (poly.length === 1) hit = segDist(x, y, poly[0]!, poly[0]!) <= reach;
  for (let i = 1; i < poly.length && !hit; i++)
    hit = segDist(x, y, poly[i - 1]!, poly[i]!) <= reach;
  if (!hit && isClosed(item.kind) && item.fill) hit = pointInPoly(x, y, poly);
  if (!hit) return null;
  if (!partial || (item.kind !== "pen" && item.kind !== "highlighter"))
    return [];
  return cutOut(item, x, y, reach);
}

function cutOut(
  item: InkItem,
  x: number,
  y: number,
  reach: number,
): readonly InkItem[] | null {
  const p = item.pts;
  const runs: number[][] = [];
  let run: number[] = [];
  let removed = false;
  for (let i = 0; i + 2 < p.length; i += 3) {
    if (Math.hypot(p[i]! - x, p[i + 1]! - y) <= reach) {
      removed = true;
      if (run.length) runs.push(run);
      run = [];
    } else run.push(i / 3);
  }
  if (run.length) runs.push(run);
  // The eraser crossed a segment between two points but took none: the stroke stays whole.
  if (!removed) return null;
  return runs
    .filter((indexes) => indexes.length >= 2)
    .map((indexes) => {
      const pts = indexes.flatMap((k) => [
        p[3 * k]!,
        p[3 * k + 1]!,
        p[3 * k + 2]!,
      ]);
      const ts = item.ts;
      return {
        ...item,
        id: inkId(),
        pts,
        ...(ts ? { ts: indexes.map((k) => ts[k] ?? 0) } : {}),
      };
    });
}

export interface EraseResult {
  readonly add: readonly InkItem[];
  readonly del: readonly InkItem[];
  readonly label: string;
}

/** Side of the cells the eraser looks items up in, in canvas units. */
const ERASE_CELL = 256;
/** Items spanning more cells than this on a side are checked on every move instead. */
const ERASE_SPAN = 16;

/**
 * Items bucketed by the cells their boxes touch, so a move of the eraser
 * looks at the items near it rather than at the whole canvas.
 */
class EraseGrid {
  private readonly cells = new Map<string, InkItem[]>();
  private readonly wide: InkItem[] = [];

  constructor(items: Iterable<InkItem>) {
    for (const item of items) this.add(item);
  }

  add(item: InkItem): void {
    const box = itemBox(item);
    const i0 = Math.floor(box.x / ERASE_CELL);
    const j0 = Math.floor(box.y / ERASE_CELL);
    const i1 = Math.floor((box.x + box.w) / ERASE_CELL);
    const j1 = Math.floor((box.y + box.h) / ERASE_CELL);
    if (i1 - i0 >= ERASE_SPAN || j1 - j0 >= ERASE_SPAN) {
      this.wide.push(item);
      return;
    }
    for (let i = i0; i <= i1; i++)
      for (let j = j0; j <= j1; j++) {
        const key = `${i},${j}`;
        const cell = this.cells.get(key);
        if (cell) cell.push(item);
        else this.cells.set(key, [item]);
      }
  }

  /** Items whose cells come within r of (x, y); a superset of those the eraser can touch. */
  near(x: number, y: number, r: number): Set<InkItem> {
    const found = new Set<InkItem>(this.wide);
    const i0 = Math.floor((x - r) / ERASE_CELL);
    const j0 = Math.floor((y - r) / ERASE_CELL);
    const i1 = Math.floor((x + r) / ERASE_CELL);
    const j1 = Math.floor((y + r) / ERASE_CELL);
    for (let i = i0; i <= i1; i++)
      for (let j = j0; j <= j1; j++)
        for (const item of this.cells.get(`${i},${j}`) ?? []) found.add(item);
    return found;
  }
}

/** Grids of item lists already looked at: a second gesture on unchanged ink reuses the first's. */
const grids = new WeakMap<readonly InkItem[], EraseGrid>();

/**
 * One eraser gesture: a working copy of the items that each move erases
 * from, and at the end the change it made as one action. A move costs the
 * items near the eraser, not the whole canvas.
 */
export class EraseSession {
  /** The items as shown while erasing, in stacking order. */
  private working: InkItem[];
  private readonly before: readonly InkItem[];
  /** Items of `working`: grid entries that are not here were erased. */
  private readonly present: Set<InkItem>;
  /** Pieces cut in this gesture, looked up beside the shared grid. */
  private readonly pieces: EraseGrid;
  private readonly grid: EraseGrid;
  private readonly made = new Set<InkItem>();

  constructor(items: readonly InkItem[]) {
    this.before = items;
    this.working = [...items];
    this.present = new Set(items);
    let grid = grids.get(items);
    if (!grid) {
      grid = new EraseGrid(items);
      grids.set(items, grid);
    }
    this.grid = grid;
    this.pieces = new EraseGrid([]);
  }

  /** Erases at one point; true when the working set changed. */
  eraseAt(x: number, y: number, r: number, partial: boolean): boolean {
    let changed = false;
    const reach = r + 2;
    const near = this.grid.near(x, y, reach);
    for (const piece of this.pieces.near(x, y, reach)) near.add(piece);
    for (const item of near) {
      if (!this.present.has(item) || item.locked || item.kind === "image")
        continue;
      const result = eraseAt(item, x, y, r, partial);
      if (!result) continue;
      changed = true;
      // Pieces take the place of the stroke they were cut from.
      this.working.splice(this.working.indexOf(item), 1, ...result);
      this.present.delete(item);
      this.made.delete(item);
      for (const piece of result) {
        this.present.add(piece);
        this.made.add(piece);
        this.pieces.add(piece);
      }
    }
    return changed;
  }

  items(): InkItem[] {
    return [...this.working];
  }

  /** The change to commit, or null when nothing was erased. */
  result(): EraseResult | null {
    const del = this.before.filter((item) => !this.present.has(item));
    const add = this.working.filter((item) => this.made.has(item));
    if (!del.length && !add.length) return null;
    const label =
      add.length > 0 && del.length <= add.length
        ? "Erase part of a stroke"
        : "Erase";
    return { add, del, label };
  }
}
