/**
 * The wet-ink canvas: a low-latency canvas over the ink layer that shows the
 * stroke being drawn, so the growing stroke bypasses the layer's own rendering.
 * Finished chunks are kept on an offscreen canvas; each frame repaints only the tail.
 */
import { chunkedStrokePath, newChunkCache, type ChunkCache } from "./chunks";
import { draw } from "./draw";
import { adaptColor, type InkAdaptation } from "./paint";
import type { InkItem, Rect } from "./types";

/** Where the ink layer sits: its element and the view {x, y, s} from canvas units to its CSS pixels. */
export interface WetLayer {
  readonly element: HTMLElement;
  readonly view: { readonly x: number; readonly y: number; readonly s: number };
}

interface Paint {
  readonly fill: string | null;
  readonly stroke: string | null;
  readonly width: number;
}

export function wetInkDisabled(): boolean {
  try {
    return window.localStorage.getItem("qyNoWet") === "1";
  } catch {
    return false;
  }
}

export class WetInk {
  private canvas: HTMLCanvasElement | null = null;
  private ctx: CanvasRenderingContext2D | null = null;
  private offscreen: HTMLCanvasElement | null = null;
  private offCtx: CanvasRenderingContext2D | null = null;
  private item: InkItem | null = null;
  private cache: ChunkCache = newChunkCache();
  private painted: string[] = [];
  private paint: Paint = { fill: null, stroke: null, width: 0 };
  private clip: Rect | null = null;
  private matrix = new DOMMatrix();
  private frame = 0;
  private opaque = true;

  /** Starts showing a stroke; false when wet ink is off or unavailable. */
  begin(
    item: InkItem,
    layer: WetLayer,
    adapt: InkAdaptation,
    clip: Rect | null,
  ): boolean {
    if (
      wetInkDisabled() ||
      (item.kind !== "pen" && item.kind !== "highlighter")
    )
      return false;
    if (!this.canvas) {
      const canvas = document.createElement("canvas");
      canvas.className = "qy-ink-wet";
      const ctx = canvas.getContext("2d", {
        desynchronized: true,
        alpha: true,
      });
      // Without low-latency drawing the layer's own rendering is as quick.
      if (!ctx || ctx.getContextAttributes?.().desynchronized === false)
        return false;
      this.canvas = canvas;
      this.ctx = ctx;
      this.offscreen = document.createElement("canvas");
      this.offCtx = this.offscreen.getContext("2d");
    }
    const canvas = this.canvas;
    if (canvas.parentElement !== layer.element)
      layer.element.appendChild(canvas);
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = layer.element.getBoundingClientRect();
    for (const c of [canvas, this.offscreen!]) {
      c.width = Math.max(1, Math.round(width * ratio));
      c.height = Math.max(1, Math.round(height * ratio));
    }
    Object.assign(canvas.style, {
      position: "absolute",
      left: "0",
      top: "0",
      width: `${width}px`,
      height: `${height}px`,
      pointerEvents: "none",
    });
    const { x, y, s } = layer.view;
    this.matrix = new DOMMatrix([
      s * ratio,
      0,
      0,
      s * ratio,
      x * ratio,
      y * ratio,
    ]);
    const first = draw({
      ...item,
      pts: item.pts.slice(0, 3),
      ts: item.ts?.slice(0, 1),
    });
    this.paint = {
      fill: first.fill === "none" ? null : adaptColor(first.fill, adapt),
      stroke: first.stroke === "none" ? null : adaptColor(first.stroke, adapt),
      width: first.sw,
    };
    // The element carries the opacity so the stroke's overlaps do not darken.
    canvas.style.opacity = String(first.opacity);
    this.opaque = first.opacity >= 1;
    this.clip = clip;
    this.cache = newChunkCache();
    this.painted = [];
    this.item = item;
    this.clear(this.offCtx);
    this.render();
    return true;
  }

  /** Shows the stroke's latest points, at most once per animation frame. */
  update(item: InkItem): void {
    if (!this.ctx) return;
    this.item = item;
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.render();
    });
  }

  /** Stops drawing; the canvas is cleared once the committed stroke shows in the layer. */
  finish(): void {
    cancelAnimationFrame(this.frame);
    this.item = null;
    const clear = () => {
      this.frame = 0;
      this.clear(this.ctx);
    };
    this.frame = requestAnimationFrame(() => {
      this.frame = this.opaque ? requestAnimationFrame(clear) : 0;
      if (!this.opaque) clear();
    });
  }

  dispose(): void {
    cancelAnimationFrame(this.frame);
    this.canvas?.remove();
    this.canvas = null;
    this.ctx = null;
  }

  private clear(ctx: CanvasRenderingContext2D | null): void {
    if (!ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  }

  private paintPaths(
    ctx: CanvasRenderingContext2D,
    texts: readonly string[],
  ): void {
    ctx.save();
    ctx.setTransform(this.matrix);
    if (this.clip) {
      ctx.beginPath();
      ctx.rect(this.clip.x, this.clip.y, this.clip.w, this.clip.h);
      ctx.clip();
    }
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
    ctx.lineWidth = this.paint.width;
    if (this.paint.fill) ctx.fillStyle = this.paint.fill;
    if (this.paint.stroke) ctx.strokeStyle = this.paint.stroke;
    for (const text of texts) {
      if (!text) continue;
      const path = new Path2D(text);
      if (this.paint.fill) ctx.fill(path);
      if (this.paint.stroke && this.paint.width > 0) ctx.stroke(path);
    }
    ctx.restore();
  }

  private render(): void {
    const item = this.item;
    const ctx = this.ctx;
    const off = this.offCtx;
    if (!item || !ctx || !off) return;
    const style =
      item.kind === "highlighter" ? "highlighter" : (item.style ?? "basic");
    const { frozen, tail } = chunkedStrokePath(
      item.pts,
      item.size,
      style,
      this.cache,
      item.ts,
    );
    const kept =
      this.painted.every((text, i) => frozen[i] === text) &&
      this.painted.length <= frozen.length;
    if (!kept) {
      this.clear(off);
      this.painted = [];
    }
    this.paintPaths(off, frozen.slice(this.painted.length));
    this.painted = [...frozen];
    this.clear(ctx);
    ctx.drawImage(off.canvas, 0, 0);
    this.paintPaths(ctx, [tail]);
  }
}
