/**
 * The tiled ink renderer: committed ink cached in square bitmaps per zoom
 * level, composed onto one "sharp" canvas at the settled view. Pans and
 * zooms in progress only move that canvas with a CSS transform; work runs
 * in short slices while the view rests, so pen input is never held up.
 * All renderers share one memory budget for their tiles.
 */
import type { AreaSize, CanvasView } from "./canvasView";
import { paintItem, type InkAdaptation, type PagedGeometry } from "./paint";
import {
  ItemIndex,
  drawLevel,
  itemBox,
  overlaps,
  TILE_BUDGET_BYTES,
  tilePixels,
  tileUnits,
  tilesAllowed,
  tilesCovering,
  visibleRect,
} from "./tiles";
import type { InkItem, Rect } from "./types";
import {
  dropHigh,
  drawRegion,
  highScale,
  newRegion,
  paintLow,
  paintLowItems,
  regionBytes,
  regionContext,
  regionsMeeting,
  type Region,
} from "./regions";

interface Tile {
  readonly z: number;
  readonly c: number;
  readonly r: number;
  readonly canvas: HTMLCanvasElement;
  /** The bitmap holds every item of the tile. */
  done: boolean;
  /** The bitmap is out of date: it is shown until a fresh one replaces it. */
  stale: boolean;
  /** A repaint in progress: its bitmap, the items to paint and how far it got. */
  next: { canvas: HTMLCanvasElement; items: InkItem[]; at: number } | null;
  used: number;
}

const live = new Set<TiledRenderer>();

/** Tile pixel memory of every live renderer, in bytes. */
export function tileMemoryBytes(): number {
  let bytes = 0;
  for (const renderer of live) bytes += renderer.memoryBytes();
  return bytes;
}

/** What every live renderer holds together, for benchmarks. */
export function rendererStats(): {
  bytes: number;
  tiles: number;
  renderers: number;
} {
  let tiles = 0;
  for (const renderer of live) tiles += renderer.tileCount();
  return { bytes: tileMemoryBytes(), tiles, renderers: live.size };
}

const SLICE_MS = 4;
const SLICE_ITEMS = 160;
const PATCH_MS = 16;
const REST_MS = 300;

const now = () => performance.now();
const tileKey = (z: number, c: number, r: number) => `${z}|${c}|${r}`;

function sameView(a: CanvasView | null, b: CanvasView | null): boolean {
  return !!a && !!b && a.x === b.x && a.y === b.y && a.s === b.s;
}

function newBitmap(px: number): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = px;
  canvas.height = px;
  return canvas;
}

export class TiledRenderer {
  /** The ink layers (gesture image below the sharp canvas); the caller places them over the paper. */
  readonly element: HTMLDivElement;
  /** Tiles composed at the settled view. */
  private readonly sharp: HTMLCanvasElement;
  private readonly ctx: CanvasRenderingContext2D;
  /** A coarse image around the view, shown beyond the sharp canvas while the view moves. */
  private readonly gesture: HTMLCanvasElement;
  /** The canvas rectangle the gesture image covers, or null when there is none. */
  private gestureRect: Rect | null = null;
  private readonly regions = new Map<string, Region>();
  private items: readonly InkItem[] = [];
  private index = new ItemIndex(null);
  private adapt: InkAdaptation = null;
  private pages: PagedGeometry | null = null;
  private readonly tiles = new Map<string, Tile>();
  private settled: CanvasView | null = null;
  private area: AreaSize = { w: 0, h: 0 };
  private ratio = 1;
  /** The level the sharp canvas was composed at, or null when it shows nothing. */
  private shownLevel: number | null = null;
  private generation = 0;
  private clock = 0;
  /** When the items or the view last changed: full-quality region bitmaps wait for rest. */
  private changedAt = 0;
  private restTimer = 0;
  private disposed = false;
  private readonly channel = new MessageChannel();
  /** Called when all visible tiles are painted. */
  onSettled: (() => void) | null = null;
  /** Called when the view comes to show its ink from bitmaps, or stops doing so. */
  onCoverage: ((covered: boolean) => void) | null = null;
  private covered = false;

  constructor() {
    this.element = document.createElement("div");
    this.element.className = "qy-ink-layers";
    this.gesture = document.createElement("canvas");
    this.gesture.className = "qy-ink-gesture";
    this.sharp = document.createElement("canvas");
    this.sharp.className = "qy-ink-sharp";
    this.element.append(this.gesture, this.sharp);
    this.ctx = this.sharp.getContext("2d")!;
    this.channel.port1.onmessage = (event: MessageEvent<number>) =>
      this.slice(event.data);
    live.add(this);
  }

  memoryBytes(): number {
    let bytes =
      this.regionBytes() + this.gesture.width * this.gesture.height * 4;
    for (const tile of this.tiles.values()) {
      bytes += tile.canvas.width * tile.canvas.height * 4;
      if (tile.next)
        bytes += tile.next.canvas.width * tile.next.canvas.height * 4;
    }
    return bytes;
  }

  private regionBytes(): number {
    let bytes = 0;
    for (const region of this.regions.values()) bytes += regionBytes(region);
    return bytes;
  }

  /**
   * Whether a region's high bitmap may be made: full-quality region bitmaps
   * together take at most a quarter of this renderer's share of the budget,
   * so the tiles of the view always keep room.
   */
  private highFits(region: Region): boolean {
    const share = TILE_BUDGET_BYTES / Math.max(1, live.size);
    let high = 0;
    for (const r of this.regions.values())
      if (r.high) high += r.high.canvas.width * r.high.canvas.height * 4;
    const k = highScale(region.rect, this.ratio);
    const bytes =
      Math.ceil(region.rect.w * k) * Math.ceil(region.rect.h * k) * 4;
    return high + bytes <= share / 4;
  }

  /** Tiles this renderer may keep: its share of the budget, less what its region bitmaps take. */
  private allowedTiles(): number {
    const side = tilePixels(this.ratio);
    const taken = Math.ceil(this.regionBytes() / (side * side * 4));
    return Math.max(1, tilesAllowed(live.size, this.ratio) - taken);
  }

  tileCount(): number {
    return this.tiles.size;
  }

  /** Whether every visible tile of the settled view is painted. */
  isSharp(): boolean {
    return this.settled !== null && this.missing().length === 0;
  }

  /**
   * Whether the sharp canvas shows the ink of the whole settled view, from
   * finished tiles or from region bitmaps (stale ones included).
   */
  isCovered(): boolean {
    if (!this.settled || this.area.w <= 0) return false;
    if (this.missing().length === 0) return true;
    return this.regionsIn(visibleRect(this.settled, this.area)).every(
      (region) => region.painted,
    );
  }

  /**
   * What to draw in place of the bitmaps while the view is not covered: the
   * items in view in regions not painted yet, in stacking order, at most
   * `cap` of them so that drawing them stays quick whatever the canvas holds.
   */
  fallbackItems(cap: number): InkItem[] {
    if (!this.settled || this.area.w <= 0) return [];
    const shown = visibleRect(this.settled, this.area);
    const found = new Set<InkItem>();
    // Regions are visited cell by cell: the items are put back in stacking
    // order so that ink overlapping across a cell edge stacks as it should.
    for (const region of this.regionsIn(shown)) {
      if (region.painted) continue;
      const r = region.rect;
      const x = Math.max(r.x, shown.x);
      const y = Math.max(r.y, shown.y);
      const part = {
        x,
        y,
        w: Math.min(r.x + r.w, shown.x + shown.w) - x,
        h: Math.min(r.y + r.h, shown.y + shown.h) - y,
      };
      for (const item of this.index.query(part)) {
        if (found.size >= cap) return this.index.stacked([...found]);
        found.add(item);
      }
    }
    return this.index.stacked([...found]);
  }

  private checkCoverage(): void {
    const covered = this.isCovered();
    if (covered === this.covered) return;
    this.covered = covered;
    this.onCoverage?.(covered);
  }

  /** Marks the sharp canvas with the view it shows complete, for tests and benchmarks. */
  private markSharp(): void {
    const v = this.settled;
    if (v && this.missing().length === 0)
      this.sharp.dataset.sharp = `${v.x},${v.y},${v.s}`;
    else delete this.sharp.dataset.sharp;
  }

  setItems(
    items: readonly InkItem[],
    adapt: InkAdaptation,
    pages: PagedGeometry | null,
  ): void {
    if (this.disposed) return;
    this.changedAt = now();
    const old = this.items;
    this.items = items;
    // A theme switch changes the adaptation of the same items: all is repainted.
    if (adapt !== this.adapt || !samePages(pages, this.pages)) {
      this.adapt = adapt;
      this.pages = pages;
      this.index = new ItemIndex(pages);
      this.index.append(items);
      this.dropTiles();
      this.dropRegions();
      this.compose();
      this.schedule();
      return;
    }
    if (items === old) return;
    const appended =
      items.length >= old.length && old.every((item, i) => items[i] === item);
    if (appended) this.append(items.slice(old.length));
    else this.replace(old, items);
  }

  setView(view: CanvasView, area: AreaSize, moving: boolean): void {
    if (this.disposed) return;
    this.changedAt = now();
    const ratio = window.devicePixelRatio || 1;
    if (
      area.w !== this.area.w ||
      area.h !== this.area.h ||
      ratio !== this.ratio
    ) {
      this.area = area;
      this.ratio = ratio;
      this.sharp.width = Math.max(1, Math.round(area.w * ratio));
      this.sharp.height = Math.max(1, Math.round(area.h * ratio));
      this.sharp.style.width = `${area.w}px`;
      this.sharp.style.height = `${area.h}px`;
      this.shownLevel = null;
    }
    if (moving && this.shownLevel !== null && this.settled) {
      // Nothing is redrawn while the view moves: the settled image follows it.
      this.generation++;
      const k = view.s / this.settled.s;
      const dx = view.x - this.settled.x * k;
      const dy = view.y - this.settled.y * k;
      const seen = visibleRect(view, this.area);
      if (!this.gestureRect || !inside(seen, this.gestureRect))
        this.paintGesture(view);
      this.element.style.transformOrigin = "0 0";
      this.element.style.transform = `translate(${dx}px, ${dy}px) scale(${k})`;
      delete this.sharp.dataset.sharp;
      return;
    }
    this.element.style.transform = "";
    if (this.gestureRect) this.dropGesture();
    if (!sameView(view, this.settled) || this.shownLevel === null) {
      this.settled = view;
      this.compose();
    }
    this.schedule();
  }

  /** Frees every bitmap and leaves the shared budget. */
  dispose(): void {
    this.disposed = true;
    this.generation++;
    clearTimeout(this.restTimer);
    live.delete(this);
    this.dropTiles();
    this.dropRegions();
    this.dropGesture();
    this.sharp.width = 0;
    this.sharp.height = 0;
    this.channel.port1.onmessage = null;
    this.channel.port1.close();
  }

  private level(): number {
    if (!this.settled) return 1;
    return drawLevel(this.settled, this.area, this.ratio, this.allowedTiles());
  }

  private dropRegions(): void {
    for (const region of this.regions.values()) {
      if (region.low) region.low.width = 0;
      dropHigh(region);
    }
    this.regions.clear();
  }

  private dropGesture(): void {
    this.gesture.width = 0;
    this.gesture.height = 0;
    this.gestureRect = null;
  }

  /** The regions meeting a canvas rectangle, made on first use. */
  private regionsIn(rect: Rect): Region[] {
    return regionsMeeting(rect, this.pages).map(({ key, rect: r }) => {
      let region = this.regions.get(key);
      if (!region) {
        region = newRegion(key, r);
        this.regions.set(key, region);
      }
      return region;
    });
  }

  private paintRegion(region: Region): void {
    paintLow(
      region,
      this.index.query(region.rect),
      this.adapt,
      this.pages,
      (item) => this.pictureLoaded(item),
    );
  }

  /**
   * Draws the region bitmaps meeting `rect` onto `ctx`, whose transform maps
   * canvas units to `pixelsPerUnit` device pixels.
   */
  private drawRegions(
    ctx: CanvasRenderingContext2D,
    rect: Rect,
    pixelsPerUnit: number,
  ): void {
    for (const region of this.regionsIn(rect))
      drawRegion(ctx, region, pixelsPerUnit);
  }

  /**
   * The gesture image: three times the area around the view at half
   * resolution, from the region bitmaps, with the part the sharp canvas
   * shows left clear. It is placed in the settled view's frame, so the
   * transform that moves the sharp canvas moves it too.
   */
  private paintGesture(view: CanvasView): void {
    const settled = this.settled!;
    const seen = visibleRect(view, this.area);
    const rect = {
      x: seen.x - seen.w,
      y: seen.y - seen.h,
      w: seen.w * 3,
      h: seen.h * 3,
    };
    const b = view.s / 2;
    const g = this.gesture;
    g.width = Math.max(1, Math.round(rect.w * b));
    g.height = Math.max(1, Math.round(rect.h * b));
    Object.assign(g.style, {
      left: `${settled.x + rect.x * settled.s}px`,
      top: `${settled.y + rect.y * settled.s}px`,
      width: `${rect.w * settled.s}px`,
      height: `${rect.h * settled.s}px`,
    });
    const ctx = g.getContext("2d")!;
    ctx.setTransform(b, 0, 0, b, -rect.x * b, -rect.y * b);
    ctx.imageSmoothingQuality = "low";
    this.drawRegions(ctx, rect, b);
    const shown = visibleRect(settled, this.area);
    ctx.clearRect(shown.x, shown.y, shown.w, shown.h);
    this.gestureRect = rect;
  }

  private tileRect(z: number, c: number, r: number): Rect {
    const u = tileUnits(z, this.ratio);
    return { x: c * u, y: r * u, w: u, h: u };
  }

  /** Visible tiles of the current level, nearest the centre first. */
  private visible(): { z: number; c: number; r: number }[] {
    if (!this.settled || this.area.w <= 0) return [];
    const z = this.level();
    const rect = visibleRect(this.settled, this.area);
    const range = tilesCovering(rect, z, this.ratio);
    const u = tileUnits(z, this.ratio);
    const cx = rect.x + rect.w / 2;
    const cy = rect.y + rect.h / 2;
    const list: { z: number; c: number; r: number; d: number }[] = [];
    for (let c = range.c0; c <= range.c1; c++)
      for (let r = range.r0; r <= range.r1; r++)
        list.push({
          z,
          c,
          r,
          d: Math.hypot((c + 0.5) * u - cx, (r + 0.5) * u - cy),
        });
    return list.sort((a, b) => a.d - b.d);
  }

  private missing(): { z: number; c: number; r: number }[] {
    return this.visible().filter(({ z, c, r }) => {
      const tile = this.tiles.get(tileKey(z, c, r));
      return !tile?.done || tile.stale || tile.next !== null;
    });
  }

  private dropTiles(): void {
    for (const tile of this.tiles.values()) {
      tile.canvas.width = 0;
      tile.canvas.height = 0;
      if (tile.next) tile.next.canvas.width = 0;
    }
    this.tiles.clear();
    this.shownLevel = null;
  }

  /** Where a tile lands on the sharp canvas, in device pixels, edges rounded so neighbours meet. */
  private placement(tile: Tile): {
    x: number;
    y: number;
    w: number;
    h: number;
  } {
    const v = this.settled!;
    const u = tileUnits(tile.z, this.ratio);
    const d = this.ratio;
    const x0 = Math.round((v.x + tile.c * u * v.s) * d);
    const y0 = Math.round((v.y + tile.r * u * v.s) * d);
    const x1 = Math.round((v.x + (tile.c + 1) * u * v.s) * d);
    const y1 = Math.round((v.y + (tile.r + 1) * u * v.s) * d);
    return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
  }

  private showTile(tile: Tile, clear: boolean): void {
    const at = this.placement(tile);
    if (at.x >= this.sharp.width || at.y >= this.sharp.height) return;
    if (at.x + at.w <= 0 || at.y + at.h <= 0) return;
    if (clear) this.ctx.clearRect(at.x, at.y, at.w, at.h);
    this.ctx.drawImage(tile.canvas, at.x, at.y, at.w, at.h);
  }

  /** Redraws the sharp canvas from finished tiles: other levels first as a fallback, the current one last. */
  private compose(): void {
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, this.sharp.width, this.sharp.height);
    if (!this.settled || this.area.w <= 0) {
      this.shownLevel = null;
      return;
    }
    const z = this.level();
    // Coarse region bitmaps first: they fill whatever no finished tile covers yet.
    const v = this.settled;
    const d = this.ratio;
    ctx.setTransform(v.s * d, 0, 0, v.s * d, v.x * d, v.y * d);
    this.drawRegions(ctx, visibleRect(v, this.area), v.s * d);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const sharpEnough = 0.95 * Math.min(this.settled.s, 1.5);
    const view = visibleRect(this.settled, this.area);
    const others = [...this.tiles.values()]
      .filter((tile) => tile.z !== z && tile.done && tile.z >= sharpEnough)
      .sort((a, b) => Math.abs(b.z - z) - Math.abs(a.z - z));
    ctx.imageSmoothingQuality = "high";
    for (const tile of others)
      if (overlaps(this.tileRect(tile.z, tile.c, tile.r), view))
        this.showTile(tile, true);
    for (const { c, r } of this.visible()) {
      const tile = this.tiles.get(tileKey(z, c, r));
      if (tile?.done) this.showTile(tile, true);
    }
    this.shownLevel = z;
  }

  private schedule(): void {
    if (this.disposed) return;
    this.markSharp();
    this.checkCoverage();
    this.channel.port2.postMessage(++this.generation);
  }

  private evict(keep: ReadonlySet<string>, allowed: number): void {
    if (this.tiles.size <= allowed) return;
    const spare = [...this.tiles.entries()]
      .filter(([key]) => !keep.has(key))
      .sort((a, b) => a[1].used - b[1].used);
    // Tiles visible in this pass are never evicted, whatever the count.
    for (const [key, tile] of spare) {
      if (this.tiles.size <= allowed) break;
      tile.canvas.width = 0;
      tile.canvas.height = 0;
      this.tiles.delete(key);
    }
  }

  /** One slice of work: paint visible tiles, then the ring around them. */
  private slice(generation: number): void {
    if (generation !== this.generation || this.disposed || !this.settled)
      return;
    const start = now();
    let budget = SLICE_ITEMS;
    const shown = visibleRect(this.settled, this.area);
    // Coarse bitmaps of the visible regions first, so holes fill at once.
    const coarse = this.regionsIn(shown).filter((r) => !r.painted || r.stale);
    for (const region of coarse) {
      this.paintRegion(region);
      if (now() - start > SLICE_MS) break;
    }
    if (coarse.length) this.compose();
    if (now() - start > SLICE_MS) {
      this.schedule();
      return;
    }
    const visible = this.visible();
    const allowed = this.allowedTiles();
    const z = visible[0]?.z ?? 1;
    const wanted = [...visible];
    const range = visible.length
      ? tilesCovering(visibleRect(this.settled, this.area), z, this.ratio)
      : null;
    if (
      range &&
      (range.c1 - range.c0 + 3) * (range.r1 - range.r0 + 3) <= allowed
    ) {
      for (let c = range.c0 - 1; c <= range.c1 + 1; c++)
        for (let r = range.r0 - 1; r <= range.r1 + 1; r++)
          if (c < range.c0 || c > range.c1 || r < range.r0 || r > range.r1)
            wanted.push({ z, c, r });
    }
    const keep = new Set(visible.map(({ c, r }) => tileKey(z, c, r)));
    for (const spot of wanted) {
      const key = tileKey(spot.z, spot.c, spot.r);
      let tile = this.tiles.get(key);
      if (!tile) {
        this.evict(keep, allowed - 1);
        tile = {
          ...spot,
          canvas: newBitmap(tilePixels(this.ratio)),
          done: false,
          stale: false,
          next: null,
          used: 0,
        };
        this.tiles.set(key, tile);
      }
      tile.used = ++this.clock;
      if (tile.done && !tile.stale && !tile.next) continue;
      budget = this.paintTile(tile, budget, start);
      if (tile.done && !tile.next && spot.z === this.shownLevel)
        this.showTile(tile, true);
      if (budget <= 0 || now() - start > SLICE_MS) {
        this.schedule();
        return;
      }
    }
    // Then the regions within one screen of the view, for the gesture image.
    const near = {
      x: shown.x - shown.w,
      y: shown.y - shown.h,
      w: shown.w * 3,
      h: shown.h * 3,
    };
    const nearby = this.regionsIn(near);
    for (const region of nearby) {
      if (region.painted && !region.stale) continue;
      this.paintRegion(region);
      if (now() - start > SLICE_MS) {
        this.schedule();
        return;
      }
    }
    // Last, full-quality bitmaps of those regions, once the ink and the view
    // have rested (an erase would restart them on every move); regions
    // further away let theirs go.
    const rest = REST_MS - (now() - this.changedAt);
    if (rest > 0) {
      this.markSharp();
      this.checkCoverage();
      this.onSettled?.();
      clearTimeout(this.restTimer);
      const generation = this.generation;
      this.restTimer = window.setTimeout(() => {
        if (generation === this.generation) this.schedule();
      }, rest);
      return;
    }
    const keys = new Set(nearby.map((region) => region.key));
    for (const region of this.regions.values())
      if (!keys.has(region.key) || !region.low) dropHigh(region);
    for (const region of nearby) {
      if (!region.low || (region.high && !region.highStale)) continue;
      if (!region.highNext && !this.highFits(region)) continue;
      budget = this.paintHigh(region, budget, start);
      if (budget <= 0 || now() - start > SLICE_MS) {
        this.schedule();
        return;
      }
    }
    this.markSharp();
    this.checkCoverage();
    this.onSettled?.();
  }

  /** Paints part of a region's high bitmap; it replaces the shown one when complete. */
  private paintHigh(region: Region, budget: number, start: number): number {
    if (!region.highNext) {
      const scale = highScale(region.rect, this.ratio);
      const canvas = document.createElement("canvas");
      canvas.width = Math.max(1, Math.ceil(region.rect.w * scale));
      canvas.height = Math.max(1, Math.ceil(region.rect.h * scale));
      region.highNext = {
        canvas,
        scale,
        items: this.index.query(region.rect),
        at: 0,
      };
    }
    const next = region.highNext;
    const ctx = regionContext(next.canvas, region.rect, next.scale);
    try {
      while (next.at < next.items.length) {
        const item = next.items[next.at++]!;
        paintItem(ctx, item, this.adapt, this.pages, () =>
          this.pictureLoaded(item),
        );
        budget--;
        if (budget <= 0 || now() - start > SLICE_MS) break;
      }
    } finally {
      ctx.restore();
    }
    if (next.at >= next.items.length) {
      if (region.high) region.high.canvas.width = 0;
      region.high = { canvas: next.canvas, scale: next.scale };
      region.highNext = null;
      region.highStale = false;
    }
    return budget;
  }

  /** Paints part of a tile's items into its replacement bitmap; the replacement is swapped in when complete. */
  private paintTile(tile: Tile, budget: number, start: number): number {
    if (!tile.next) {
      tile.stale = false;
      const canvas = tile.done ? newBitmap(tile.canvas.width) : tile.canvas;
      tile.next = {
        canvas,
        items: this.index.query(this.tileRect(tile.z, tile.c, tile.r)),
        at: 0,
      };
      const ctx = canvas.getContext("2d")!;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
    }
    const next = tile.next;
    const ctx = this.tileContext(tile, next.canvas);
    while (next.at < next.items.length) {
      paintItem(ctx, next.items[next.at++]!, this.adapt, this.pages, () =>
        this.pictureLoaded(next.items[next.at - 1]!),
      );
      budget--;
      if (budget <= 0 || now() - start > SLICE_MS) break;
    }
    if (next.at >= next.items.length) {
      if (next.canvas !== tile.canvas) {
        tile.canvas.width = 0;
        (tile as { canvas: HTMLCanvasElement }).canvas = next.canvas;
      }
      tile.next = null;
      tile.done = true;
    }
    return budget;
  }

  private tileContext(
    tile: Tile,
    canvas: HTMLCanvasElement,
  ): CanvasRenderingContext2D {
    const ctx = canvas.getContext("2d")!;
    const k = tile.z * this.ratio;
    const u = tileUnits(tile.z, this.ratio);
    ctx.setTransform(k, 0, 0, k, -tile.c * u * k, -tile.r * u * k);
    return ctx;
  }

  private tilesTouching(box: Rect): Tile[] {
    return [...this.tiles.values()].filter((tile) =>
      overlaps(this.tileRect(tile.z, tile.c, tile.r), box),
    );
  }

  /** New items on top: painted straight onto the tiles they touch. */
  private append(added: readonly InkItem[]): void {
    this.index.append(added);
    // A few new items go straight onto the region bitmaps; more make them stale.
    if (added.length > 8) this.regionsChanged(added);
    else
      for (const item of added)
        for (const { key } of regionsMeeting(itemBox(item), this.pages)) {
          const region = this.regions.get(key);
          if (!region) continue;
          if (region.low && !region.stale)
            paintLowItems(region, [item], this.adapt, this.pages, (picture) =>
              this.pictureLoaded(picture),
            );
          else region.stale = true;
          this.appendHigh(region, item);
        }
    for (const item of added) {
      const box = itemBox(item);
      for (const tile of this.tilesTouching(box)) {
        if (tile.next) {
          tile.next.items.push(item);
          continue;
        }
        if (!tile.done) continue;
        paintItem(
          this.tileContext(tile, tile.canvas),
          item,
          this.adapt,
          this.pages,
          () => this.pictureLoaded(item),
        );
        if (tile.z === this.shownLevel) this.showTile(tile, true);
      }
    }
    this.schedule();
  }

  /** Items removed, changed or restacked: only the rectangles that changed are repainted. */
  private replace(old: readonly InkItem[], items: readonly InkItem[]): void {
    // Only the stretch between the unchanged head and tail is compared: an
    // erase or an edit touches a few neighbours, not the whole list.
    let head = 0;
    const shorter = Math.min(old.length, items.length);
    while (head < shorter && old[head] === items[head]) head++;
    let tail = 0;
    while (
      tail < shorter - head &&
      old[old.length - 1 - tail] === items[items.length - 1 - tail]
    )
      tail++;
    const was = old.slice(head, old.length - tail);
    const is = items.slice(head, items.length - tail);
    const kept = new Set(is);
    const before = new Set(was);
    const removed = was.filter((item) => !kept.has(item));
    const added = is.filter((item) => !before.has(item));
    const changed: Rect[] = [...removed, ...added].map(itemBox);
    if (!changed.length) {
      // Same items, new order.
      for (const item of is) changed.push(itemBox(item));
    }
    this.index.update(removed, added, items, head, items.length - tail);
    this.regionsChanged([...removed, ...added]);
    if (changed.length > items.length / 2 + 32) {
      for (const tile of this.tiles.values()) this.restart(tile);
      this.schedule();
      return;
    }
    const start = now();
    for (const tile of this.tiles.values()) {
      const rect = this.tileRect(tile.z, tile.c, tile.r);
      const hits = changed.filter((box) => overlaps(box, rect));
      if (!hits.length) continue;
      if (!tile.done || tile.next || now() - start > PATCH_MS) {
        this.restart(tile);
        continue;
      }
      this.patch(tile, hits);
      if (tile.z === this.shownLevel) this.showTile(tile, true);
    }
    this.schedule();
  }

  /** A new item on top: painted onto a fresh high bitmap, queued on one being painted. */
  private appendHigh(region: Region, item: InkItem): void {
    if (region.highNext) {
      region.highNext.items.push(item);
      return;
    }
    const high = region.high;
    if (!high) return;
    if (region.highStale) return;
    const ctx = regionContext(high.canvas, region.rect, high.scale);
    try {
      paintItem(ctx, item, this.adapt, this.pages, () =>
        this.pictureLoaded(item),
      );
    } finally {
      ctx.restore();
    }
  }

  /** Regions the items lie in keep showing their bitmaps until repainted. */
  private regionsChanged(items: readonly InkItem[]): void {
    for (const item of items)
      for (const { key } of regionsMeeting(itemBox(item), this.pages)) {
        const region = this.regions.get(key);
        if (!region) continue;
        region.stale = true;
        region.highStale = true;
        // A replacement being painted misses the change: it starts again.
        if (region.highNext) region.highNext.canvas.width = 0;
        region.highNext = null;
      }
  }

  /** A tile whose bitmap is out of date keeps showing it while a fresh one is painted. */
  private restart(tile: Tile): void {
    if (tile.next && tile.next.canvas !== tile.canvas)
      tile.next.canvas.width = 0;
    tile.next = null;
    tile.stale = true;
  }

  private patch(tile: Tile, boxes: readonly Rect[]): void {
    const k = tile.z * this.ratio;
    const u = tileUnits(tile.z, this.ratio);
    const px = tile.canvas.width;
    const ctx = tile.canvas.getContext("2d")!;
    const rects =
      boxes.length > 32 ? [this.tileRect(tile.z, tile.c, tile.r)] : boxes;
    for (const box of rects) {
      // Whole device pixels, so the repaint blends exactly as a fresh tile would.
      const x0 = Math.max(0, Math.floor((box.x - tile.c * u) * k));
      const y0 = Math.max(0, Math.floor((box.y - tile.r * u) * k));
      const x1 = Math.min(px, Math.ceil((box.x + box.w - tile.c * u) * k));
      const y1 = Math.min(px, Math.ceil((box.y + box.h - tile.r * u) * k));
      if (x1 <= x0 || y1 <= y0) continue;
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
      ctx.beginPath();
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      ctx.clip();
      const area = {
        x: tile.c * u + x0 / k,
        y: tile.r * u + y0 / k,
        w: (x1 - x0) / k,
        h: (y1 - y0) / k,
      };
      ctx.setTransform(k, 0, 0, k, -tile.c * u * k, -tile.r * u * k);
      for (const item of this.index.query(area))
        paintItem(ctx, item, this.adapt, this.pages, () =>
          this.pictureLoaded(item),
        );
      ctx.restore();
    }
  }

  /** A picture that finishes loading after its tiles were painted: they are repainted. */
  private pictureLoaded(item: InkItem): void {
    if (this.disposed || !this.items.includes(item)) return;
    for (const tile of this.tilesTouching(itemBox(item))) this.restart(tile);
    this.regionsChanged([item]);
    this.schedule();
  }
}

function samePages(a: PagedGeometry | null, b: PagedGeometry | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return (
    a.n === b.n &&
    a.w === b.w &&
    a.h === b.h &&
    a.sizes === b.sizes &&
    a.tops === b.tops
  );
}

const inside = (a: Rect, b: Rect) =>
  a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
