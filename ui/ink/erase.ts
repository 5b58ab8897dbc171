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

/**
 * One eraser gesture: a working copy of the items that each move erases
 * from, and at the end the change it made as one action.
 */
export class EraseSession {
  /** The items as shown while erasing, in stacking order. */
  private working: Map<string, InkItem>;
  private readonly before: ReadonlyMap<string, InkItem>;
  private readonly made = new Set<string>();

  constructor(items: readonly InkItem[]) {
    this.working = new Map(items.map((item) => [item.id, item]));
    this.before = new Map(this.working);
  }

  /** Erases at one point; true when the working set changed. */
  eraseAt(x: number, y: number, r: number, partial: boolean): boolean {
    let changed = false;
    let next: Map<string, InkItem> | null = null;
    for (const [id, item] of this.working) {
      const result =
        item.locked || item.kind === "image"
          ? null
          : eraseAt(item, x, y, r, partial);
      if (!result) {
        next?.set(id, item);
        continue;
      }
      if (!next) {
        next = new Map();
        for (const [keptId, kept] of this.working) {
          if (keptId === id) break;
          next.set(keptId, kept);
        }
      }
      changed = true;
      this.made.delete(id);
      // Pieces take the place of the stroke they were cut from.
      for (const piece of result) {
        this.made.add(piece.id);
        next.set(piece.id, piece);
      }
    }
    if (next) this.working = next;
    return changed;
  }

  items(): InkItem[] {
    return [...this.working.values()];
  }

  /** The change to commit, or null when nothing was erased. */
  result(): EraseResult | null {
    const del = [...this.before.values()].filter(
      (item) => this.working.get(item.id) !== item,
    );
    const add = [...this.working.values()].filter((item) =>
      this.made.has(item.id),
    );
    if (!del.length && !add.length) return null;
    const label =
      add.length > 0 && del.length <= add.length
        ? "Erase part of a stroke"
        : "Erase";
    return { add, del, label };
  }
}
