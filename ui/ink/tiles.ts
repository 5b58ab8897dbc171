/**
 * The arithmetic of the tiled renderer: zoom levels, which tiles cover a
 * view, the shared memory budget, item boxes and the spatial index that
 * finds the items of a tile.
 */
import type { CanvasView, AreaSize } from "./canvasView";
import { bounds, pageIndexAt, polyOf, strokePage } from "./geometry";
import type { InkItem, PageGeometry, Rect } from "./types";

/** Tile pixels shared by every live renderer, 4 bytes a pixel. */
export const TILE_BUDGET_BYTES = 128 * 1024 * 1024;
export const MAX_TILES = 1024;
export const CELL = 1024;
/** An item spanning more cells than this on a side goes to the oversize list. */
export const OVERSIZE_CELLS = 8;

/** Quarter-octave zoom levels, rounded up so tiles are never blurred by scaling up. */
export function zoomLevel(s: number): number {
  // The small slack keeps exact levels (1, 2^(1/4), ...) on themselves despite rounding.
  return 2 ** (Math.ceil(4 * Math.log2(s) - 1e-9) / 4);
}

export const tilePixels = (d: number) => Math.round(512 * d);

/** Canvas units a tile of level z covers on a side. */
export const tileUnits = (z: number, d: number) => tilePixels(d) / (z * d);

export interface TileRange {
  readonly c0: number;
  readonly r0: number;
  readonly c1: number;
  readonly r1: number;
}

export const rangeCount = (r: TileRange) =>
  (r.c1 - r.c0 + 1) * (r.r1 - r.r0 + 1);

/** The canvas rectangle the area shows. */
export function visibleRect(view: CanvasView, area: AreaSize): Rect {
  return {
    // Adding 0 turns -0 into 0, so an area at the origin starts at column 0.
    x: -view.x / view.s + 0,
    y: -view.y / view.s + 0,
    w: area.w / view.s,
    h: area.h / view.s,
  };
}

export function tilesCovering(rect: Rect, z: number, d: number): TileRange {
  const u = tileUnits(z, d);
  return {
    c0: Math.floor(rect.x / u),
    r0: Math.floor(rect.y / u),
    c1: Math.max(Math.floor(rect.x / u), Math.ceil((rect.x + rect.w) / u) - 1),
    r1: Math.max(Math.floor(rect.y / u), Math.ceil((rect.y + rect.h) / u) - 1),
  };
}

/** How many tiles one renderer may keep when `renderers` share the budget. */
export function tilesAllowed(renderers: number, d: number): number {
  const share = TILE_BUDGET_BYTES / Math.max(1, renderers);
  const px = tilePixels(d);
  return Math.max(1, Math.min(MAX_TILES, Math.floor(share / (px * px * 4))));
}

/**
 * The level to draw: the zoom's own, or a coarser one when the renderer's
 * share cannot hold the tiles the view needs (coarser tiles cover more).
 */
export function drawLevel(
  view: CanvasView,
  area: AreaSize,
  d: number,
  allowed: number,
): number {
  const rect = visibleRect(view, area);
  let z = zoomLevel(view.s);
  for (let i = 0; i < 64; i++) {
    if (rangeCount(tilesCovering(rect, z, d)) <= allowed) return z;
    z /= 2 ** 0.25;
  }
  return z;
}

const boxes = new WeakMap<InkItem, Rect>();

/** The item's outline bounds, padded by its width and, for arrows, their heads. */
export function itemBox(item: InkItem): Rect {
  let box = boxes.get(item);
  if (box) return box;
  const head =
    item.kind === "arrow" || item.kind === "dblarrow"
      ? Math.max(10, 4 * item.size)
      : 0;
  box = bounds([polyOf(item)], item.size / 2 + 2 + head) ?? {
    x: 0,
    y: 0,
    w: 0,
    h: 0,
  };
  boxes.set(item, box);
  return box;
}

export const overlaps = (a: Rect, b: Rect) =>
  a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

/**
 * Items bucketed by where they lie: one bucket per page on paged canvases,
 * 1024-unit cells on infinite ones. An item far larger than a cell is kept
 * in an oversize list rather than in thousands of cells.
 */
export class ItemIndex {
  private readonly buckets = new Map<string, InkItem[]>();
  private readonly oversize: InkItem[] = [];
  private readonly order = new Map<InkItem, number>();
  /** The highest stacking number given. */
  private top = -1;

  constructor(
    private readonly pages: (PageGeometry & { readonly n: number }) | null,
  ) {}

  get size(): number {
    return this.order.size;
  }

  /** Adds items on top of those already there. */
  append(items: readonly InkItem[]): void {
    for (const item of items) {
      this.order.set(item, ++this.top);
      for (const key of this.keysOf(item)) {
        if (key === null) {
          this.oversize.push(item);
          break;
        }
        let bucket = this.buckets.get(key);
        if (!bucket) this.buckets.set(key, (bucket = []));
        bucket.push(item);
      }
    }
  }

  /**
   * Takes `removed` out and puts `added` in, with the stacking order of
   * `items` (the whole new list), whose entries from `from` to `to` are the
   * only ones that may have moved: a few changed items cost their buckets
   * and that stretch, not a rebuild.
   */
  update(
    removed: readonly InkItem[],
    added: readonly InkItem[],
    items: readonly InkItem[],
    from = 0,
    to = items.length,
  ): void {
    for (const item of removed) {
      this.order.delete(item);
      for (const key of this.keysOf(item)) {
        const list = key === null ? this.oversize : this.buckets.get(key);
        const at = list?.indexOf(item) ?? -1;
        if (at >= 0) list!.splice(at, 1);
        if (key === null) break;
      }
    }
    this.renumber(items, from, to);
    for (const item of added)
      for (const key of this.keysOf(item)) {
        if (key === null) {
          this.oversize.push(item);
          break;
        }
        let bucket = this.buckets.get(key);
        if (!bucket) this.buckets.set(key, (bucket = []));
        bucket.push(item);
      }
  }

  /**
   * Gives the items from `from` to `to` stacking numbers between those of
   * their unchanged neighbours; when the gap has grown too fine for them,
   * the whole list is numbered afresh.
   */
  private renumber(items: readonly InkItem[], from: number, to: number): void {
    const low = from > 0 ? this.order.get(items[from - 1]!) : -1;
    const high =
      to < items.length ? this.order.get(items[to]!) : Number.MAX_VALUE;
    const count = to - from;
    if (low !== undefined && high !== undefined) {
      const step = high === Number.MAX_VALUE ? 1 : (high - low) / (count + 1);
      if (step > 1e-6 * Math.max(1, Math.abs(low))) {
        for (let i = 0; i < count; i++)
          this.order.set(items[from + i]!, low + step * (i + 1));
        this.top = Math.max(this.top, low + step * count);
        return;
      }
    }
    this.order.clear();
    items.forEach((item, i) => this.order.set(item, i));
    this.top = items.length - 1;
  }
  /** The bucket keys of an item; [null] when it belongs to the oversize list. */
  keysOf(item: InkItem): (string | null)[] {
    if (this.pages) {
      const { n } = this.pages;
      const page =
        item.kind === "image"
          ? pageIndexAt(itemBox(item).y + 2, n, this.pages)
          : strokePage(item, n, this.pages);
      return [`p${page}`];
    }
    const box = itemBox(item);
    const i0 = Math.floor(box.x / CELL);
    const j0 = Math.floor(box.y / CELL);
    const i1 = Math.floor((box.x + box.w) / CELL);
    const j1 = Math.floor((box.y + box.h) / CELL);
    if (i1 - i0 >= OVERSIZE_CELLS || j1 - j0 >= OVERSIZE_CELLS) return [null];
    const keys: string[] = [];
    for (let i = i0; i <= i1; i++)
      for (let j = j0; j <= j1; j++) keys.push(`${i},${j}`);
    return keys;
  }

  /** The items whose box overlaps `rect`, in stacking order. */
  query(rect: Rect): InkItem[] {
    const found = new Set<InkItem>();
    const take = (list: readonly InkItem[] | undefined) => {
      if (list)
        for (const item of list)
          if (!found.has(item) && overlaps(itemBox(item), rect))
            found.add(item);
    };
    if (this.pages) {
      // Items are clipped to their page: only the pages the rect meets can show there.
      const { n } = this.pages;
      const first = pageIndexAt(rect.y, n, this.pages);
      const last = pageIndexAt(rect.y + rect.h, n, this.pages);
      for (let k = first; k <= last; k++) take(this.buckets.get(`p${k}`));
    } else {
      const i0 = Math.floor(rect.x / CELL);
      const j0 = Math.floor(rect.y / CELL);
      const i1 = Math.floor((rect.x + rect.w) / CELL);
      const j1 = Math.floor((rect.y + rect.h) / CELL);
      if ((i1 - i0 + 1) * (j1 - j0 + 1) > this.buckets.size) {
        for (const list of this.buckets.values()) take(list);
      } else {
        for (let i = i0; i <= i1; i++)
          for (let j = j0; j <= j1; j++) take(this.buckets.get(`${i},${j}`));
      }
    }
    take(this.oversize);
    const list = [...found];
    list.sort((a, b) => this.order.get(a)! - this.order.get(b)!);
    return list;
  }

  /** Items of this index put in stacking order. */
  stacked(items: readonly InkItem[]): InkItem[] {
    return [...items].sort((a, b) => this.order.get(a)! - this.order.get(b)!);
  }

  /** Bucket sizes, for tests and benchmarks. */
  stats(): { readonly buckets: number; readonly oversize: number } {
    return { buckets: this.buckets.size, oversize: this.oversize.length };
  }
}
