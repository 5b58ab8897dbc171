/**
 * The ink layer's pointer state machine: which press starts which gesture
 * (draw, erase, shape, pan, picture selection), how moves grow it and how
 * release commits it. At most one gesture runs; the pointer that started it
 * owns it. Any change to the tab's ink from elsewhere (undo, redo, a history
 * jump, a paste) cancels it, so releasing afterwards commits nothing built
 * on the items as they were.
 */
import { EraseSession } from "../ink/erase";
import { imageBox } from "../ink/geometry";
import type { InkChange } from "../ink/history";
import { inkId } from "../ink/model";
import {
  appendSample,
  finishedPoints,
  pressureOf,
  type GrowingStroke,
} from "../ink/pointerInput";
import type { ToolPrefs } from "../ink/toolPrefs";
import {
  SHAPE_LABELS,
  isClosed,
  isSegment,
  isShape,
  type InkItem,
  type ShapeKind,
} from "../ink/types";
import type { InkTool } from "./toolState";

/** The parts of a pointer event the layer reads. */
export interface InkPointer {
  readonly pointerId: number;
  readonly pointerType: string;
  readonly button: number;
  readonly buttons: number;
  readonly clientX: number;
  readonly clientY: number;
  readonly pressure: number;
  readonly timeStamp: number;
  readonly shiftKey: boolean;
  readonly ctrlKey: boolean;
  getCoalescedEvents?(): readonly InkPointer[];
}

/** What the layer shows over the committed ink while a gesture runs. */
export type InkPreview =
  | { readonly kind: "none" }
  | { readonly kind: "draw"; readonly item: InkItem; readonly fresh: boolean }
  | { readonly kind: "erase"; readonly items: readonly InkItem[] };

/** A recogniser for a held stroke: the hold-to-shape hook. */
export type HoldRecogniser = (
  pts: readonly number[],
  allow: { readonly line: boolean; readonly shape: boolean },
) => { kind: ShapeKind; pts: number[]; turn?: number } | null;

let holdRecogniser: HoldRecogniser | null = null;

/** Installs the recogniser a held pen stroke is offered to; none is installed by default. */
export function setHoldRecogniser(recognise: HoldRecogniser | null): void {
  holdRecogniser = recognise;
}

export interface GestureHost {
  readonly tabId: string;
  /** Screen to canvas units. */
  toDoc(clientX: number, clientY: number): readonly [number, number];
  zoom(): number;
  items(): readonly InkItem[];
  tool(): InkTool;
  prefs(): ToolPrefs;
  /** Page index under a canvas point, -1 between pages; null on infinite canvases. */
  pageAt(x: number, y: number): number | null;
  commit(change: InkChange): void;
  preview(preview: InkPreview): void;
  pan(dx: number, dy: number): void;
  select(ids: readonly string[]): void;
  selection(): readonly string[];
  /** Tells the layer whether the eraser circle shows pressed. */
  erasing(on: boolean): void;
}

type Gesture =
  | {
      readonly kind: "draw";
      readonly pointer: number;
      readonly t0: number;
      item: InkItem;
      readonly stroke: GrowingStroke;
      last: number;
      held: boolean;
    }
  | {
      readonly kind: "erase";
      readonly pointer: number;
      readonly session: EraseSession;
      readonly temporary: boolean;
    }
  | {
      readonly kind: "shape";
      readonly pointer: number | null;
      item: InkItem;
      readonly sx: number;
      readonly sy: number;
      moved: boolean;
    }
  | { readonly kind: "pan"; readonly pointer: number; x: number; y: number }
  | {
      readonly kind: "barrel";
      readonly pointer: number;
      readonly sx: number;
      readonly sy: number;
    };

const ERASER_BIT = 32;
const BARREL_BIT = 2;

export class InkGestures {
  private gesture: Gesture | null = null;
  private committing = false;
  private holdTimer: ReturnType<typeof setTimeout> | null = null;
  private holdAt: readonly [number, number] = [0, 0];

  constructor(private readonly host: GestureHost) {}

  get active(): string | null {
    return this.gesture?.kind ?? null;
  }

  /** Whether a shape waits for its second click. */
  get clickClick(): boolean {
    return this.gesture?.kind === "shape" && this.gesture.pointer === null;
  }

  down(e: InkPointer): void {
    const g = this.gesture;
    if (g?.kind === "shape" && g.pointer === null) {
      if (e.button === 0) {
        this.follow(g, e);
        this.finishShape(g, true);
      } else this.cancel();
      return;
    }
    if (g) return;
    const pen = e.pointerType === "pen";
    const tool = this.host.tool();
    if (pen && ((e.buttons & BARREL_BIT) !== 0 || e.button === 2)) {
      if (tool !== "select")
        this.gesture = {
          kind: "barrel",
          pointer: e.pointerId,
          sx: e.clientX,
          sy: e.clientY,
        };
      return;
    }
    if (pen && e.buttons === 0 && e.pressure === 0) return;
    if (e.button === 1) {
      this.gesture = {
        kind: "pan",
        pointer: e.pointerId,
        x: e.clientX,
        y: e.clientY,
      };
      return;
    }
    if (e.button !== 0 && e.button !== 2 && e.button !== 5) return;
    const eraserEnd = (e.buttons & ERASER_BIT) !== 0 || e.button === 5;
    const temporary =
      (e.pointerType === "mouse" && e.button === 2) || eraserEnd;
    if (temporary) {
      if (tool !== "select") this.startErase(e, true);
      return;
    }
    if (e.button !== 0) return;
    const [x, y] = this.host.toDoc(e.clientX, e.clientY);
    if (tool === "eraser") return this.startErase(e, false);
    if (tool === "select") return this.pressSelect(e, x, y);
    if (this.host.pageAt(x, y) === -1) return;
    if (tool === "pen" || tool === "highlighter")
      return this.startDraw(e, tool, x, y);
    if (isShape(tool)) this.startShape(e, tool, x, y);
  }

  move(e: InkPointer): void {
    const g = this.gesture;
    if (!g) return;
    if (g.kind === "shape" && g.pointer === null) {
      this.follow(g, e);
      return;
    }
    if (g.pointer !== e.pointerId) return;
    switch (g.kind) {
      case "draw":
        if (e.pointerType === "pen" && e.buttons === 0) return this.up(e);
        return this.grow(g, e);
      case "erase":
        for (const sample of samples(e)) this.eraseAt(g, sample);
        return;
      case "shape":
        if (Math.hypot(e.clientX - g.sx, e.clientY - g.sy) >= 4) g.moved = true;
        return this.follow(g, e);
      case "pan":
        this.host.pan(e.clientX - g.x, e.clientY - g.y);
        g.x = e.clientX;
        g.y = e.clientY;
        return;
      case "barrel":
        if (
          Math.hypot(e.clientX - g.sx, e.clientY - g.sy) >= 5 ||
          e.pressure > 0
        ) {
          this.gesture = null;
          this.startErase(e, true);
        }
    }
  }

  /**
   * A raw pointer update, sent ahead of the coalesced move: it grows the
   * stroke being drawn while the primary button is down, so fast pen
   * movement keeps its detail.
   */
  raw(e: InkPointer): void {
    const g = this.gesture;
    if (g?.kind !== "draw" || g.pointer !== e.pointerId || !(e.buttons & 1))
      return;
    this.grow(g, e);
  }

  up(e: InkPointer): void {
    const g = this.gesture;
    if (!g || g.pointer !== e.pointerId) return;
    switch (g.kind) {
      case "draw":
        return this.finishDraw(g);
      case "erase": {
        this.clear();
        const result = g.session.result();
        if (result) this.commit({ kind: "erase", ...result });
        return;
      }
      case "shape":
        if (g.moved) return this.finishShape(g, false);
        // A click without a drag: the shape follows the pointer until the next click.
        this.gesture = { ...g, pointer: null };
        return;
      default:
        this.clear();
    }
  }

  /** Ends the gesture without committing anything. */
  cancel(): void {
    if (!this.gesture) return;
    this.clear();
  }

  /** The tab's ink changed: a change this layer did not make cancels the gesture. */
  inkChanged(): void {
    if (!this.committing) this.cancel();
  }

  private clear(): void {
    const erasing = this.gesture?.kind === "erase";
    this.gesture = null;
    this.stopHold();
    this.host.preview({ kind: "none" });
    if (erasing) this.host.erasing(false);
  }

  private commit(change: InkChange): void {
    this.committing = true;
    try {
      this.host.commit(change);
    } finally {
      this.committing = false;
    }
  }

  private startDraw(
    e: InkPointer,
    tool: "pen" | "highlighter",
    x: number,
    y: number,
  ): void {
    const prefs = this.host.prefs();
    const settings = tool === "pen" ? prefs.pen : prefs.highlighter;
    const p = pressureOf(
      e.pointerType,
      e.pressure,
      prefs.penStyle,
      prefs.pressure,
    );
    const stroke: GrowingStroke = { pts: [x, y, p], ts: [0] };
    const item: InkItem = {
      id: inkId(),
      kind: tool,
      ...(tool === "pen" ? { style: prefs.penStyle } : {}),
      pts: stroke.pts,
      ts: stroke.ts,
      color: settings.color,
      size: settings.size,
      opacity: settings.opacity,
    };
    this.gesture = {
      kind: "draw",
      pointer: e.pointerId,
      t0: e.timeStamp,
      item,
      stroke,
      last: e.timeStamp,
      held: false,
    };
    this.holdAt = [e.clientX, e.clientY];
    this.restartHold();
    this.host.preview({ kind: "draw", item, fresh: true });
  }

  private grow(g: Extract<Gesture, { kind: "draw" }>, e: InkPointer): void {
    if (g.held) {
      this.reshapeHeld(g, e);
      return;
    }
    const prefs = this.host.prefs();
    let grew = false;
    for (const sample of samples(e)) {
      // Samples older than the last one used were already taken from a raw update.
      if (sample.timeStamp < g.last) continue;
      g.last = sample.timeStamp;
      const [x, y] = this.host.toDoc(sample.clientX, sample.clientY);
      const p = pressureOf(
        sample.pointerType,
        sample.pressure,
        prefs.penStyle,
        prefs.pressure,
      );
      grew = appendSample(g.stroke, x, y, p, sample.timeStamp - g.t0) || grew;
    }
    if (
      Math.hypot(e.clientX - this.holdAt[0], e.clientY - this.holdAt[1]) > 4 ||
      !this.holdTimer
    ) {
      this.holdAt = [e.clientX, e.clientY];
      this.restartHold();
    }
    if (!grew) return;
    // A new record each time, so everything keyed by the item sees the growth.
    g.item = { ...g.item, pts: g.stroke.pts.slice(), ts: g.stroke.ts.slice() };
    this.host.preview({ kind: "draw", item: g.item, fresh: false });
  }

  private finishDraw(g: Extract<Gesture, { kind: "draw" }>): void {
    this.clear();
    if (g.held) {
      this.commit({
        kind: "shape",
        label: SHAPE_LABELS[g.item.kind as ShapeKind] ?? "Shape",
        add: [g.item],
        del: [],
      });
      return;
    }
    const { pts, ts } = finishedPoints(g.stroke);
    this.commit({
      kind: "add",
      label: g.item.kind === "pen" ? "Pen stroke" : "Highlighter stroke",
      add: [{ ...g.item, pts, ts }],
      del: [],
    });
  }

  private restartHold(): void {
    this.stopHold();
    const prefs = this.host.prefs();
    if (!holdRecogniser || (!prefs.inkToLine && !prefs.inkToShape)) return;
    this.holdTimer = setTimeout(() => this.held(), prefs.holdMs);
  }

  private stopHold(): void {
    if (this.holdTimer) clearTimeout(this.holdTimer);
    this.holdTimer = null;
  }

  /** The pen rested: the stroke is offered to the recogniser and becomes its shape. */
  private held(): void {
    this.holdTimer = null;
    const g = this.gesture;
    if (g?.kind !== "draw" || !holdRecogniser) return;
    const prefs = this.host.prefs();
    const found = holdRecogniser(g.stroke.pts, {
      line: prefs.inkToLine,
      shape: prefs.inkToShape,
    });
    if (!found) return;
    const fill =
      g.item.kind === "pen" && isClosed(found.kind) ? prefs.shape.fill : null;
    g.item = {
      id: g.item.id,
      kind: found.kind,
      pts: found.pts,
      ...(found.turn ? { turn: found.turn } : {}),
      color: g.item.color,
      size: g.item.size,
      opacity: g.item.opacity,
      fill,
      fillOpacity: prefs.shape.fillOpacity,
    };
    g.held = true;
    this.host.preview({ kind: "draw", item: g.item, fresh: true });
  }

  /** After a hold, a line or arrow's end follows the pointer. */
  private reshapeHeld(
    g: Extract<Gesture, { kind: "draw" }>,
    e: InkPointer,
  ): void {
    if (!isSegment(g.item.kind)) return;
    const [x, y] = this.host.toDoc(e.clientX, e.clientY);
    const pts = [...g.item.pts];
    pts[3] = x;
    pts[4] = y;
    g.item = { ...g.item, pts };
    this.host.preview({ kind: "draw", item: g.item, fresh: false });
  }

  private startErase(e: InkPointer, temporary: boolean): void {
    const g = {
      kind: "erase" as const,
      pointer: e.pointerId,
      session: new EraseSession(this.host.items()),
      temporary,
    };
    this.gesture = g;
    this.host.erasing(true);
    this.eraseAt(g, e);
  }

  private eraseAt(g: Extract<Gesture, { kind: "erase" }>, e: InkPointer): void {
    const prefs = this.host.prefs();
    const [x, y] = this.host.toDoc(e.clientX, e.clientY);
    const partial = prefs.eraserMode === "point";
    if (g.session.eraseAt(x, y, prefs.eraserSize / 2, partial))
      this.host.preview({ kind: "erase", items: g.session.items() });
  }

  private startShape(
    e: InkPointer,
    kind: ShapeKind,
    x: number,
    y: number,
  ): void {
    const s = this.host.prefs().shape;
    this.host.select([]);
    const item: InkItem = {
      id: inkId(),
      kind,
      pts: [x, y, 0.5, x, y, 0.5],
      color: s.color,
      size: s.size,
      opacity: s.opacity,
      fill: isClosed(kind) ? s.fill : null,
      fillOpacity: s.fillOpacity,
    };
    this.gesture = {
      kind: "shape",
      pointer: e.pointerId,
      item,
      sx: e.clientX,
      sy: e.clientY,
      moved: false,
    };
    this.host.preview({ kind: "draw", item, fresh: true });
  }

  private follow(g: Extract<Gesture, { kind: "shape" }>, e: InkPointer): void {
    const [x, y] = this.host.toDoc(e.clientX, e.clientY);
    const [x1 = 0, y1 = 0] = g.item.pts;
    const [x2, y2] = e.shiftKey
      ? constrained(g.item.kind, x1, y1, x, y)
      : [x, y];
    g.item = { ...g.item, pts: [x1, y1, 0.5, x2, y2, 0.5] };
    this.host.preview({ kind: "draw", item: g.item, fresh: false });
  }

  private finishShape(
    g: Extract<Gesture, { kind: "shape" }>,
    select: boolean,
  ): void {
    this.clear();
    const [x1 = 0, y1 = 0, , x2 = 0, y2 = 0] = g.item.pts;
    if (Math.hypot(x2 - x1, y2 - y1) <= 3) return;
    this.commit({
      kind: "shape",
      label: SHAPE_LABELS[g.item.kind as ShapeKind] ?? "Shape",
      add: [g.item],
      del: [],
    });
    if (select) this.host.select([g.item.id]);
  }

  /** Select tool: a press on a picture selects it; elsewhere it clears the selection and pans. */
  private pressSelect(e: InkPointer, x: number, y: number): void {
    const items = this.host.items();
    for (let i = items.length - 1; i >= 0; i--) {
      const item = items[i]!;
      if (item.kind !== "image") continue;
      const { box } = imageBox(item);
      if (
        x >= box.x &&
        x <= box.x + box.w &&
        y >= box.y &&
        y <= box.y + box.h
      ) {
        this.host.select([item.id]);
        return;
      }
    }
    this.host.select([]);
    this.gesture = {
      kind: "pan",
      pointer: e.pointerId,
      x: e.clientX,
      y: e.clientY,
    };
  }
}

function samples(e: InkPointer): readonly InkPointer[] {
  const list = e.getCoalescedEvents?.();
  return list && list.length ? list : [e];
}

/** Shift: segments turn to the nearest 45 degrees keeping their length; closed shapes become square. */
export function constrained(
  kind: string,
  x1: number,
  y1: number,
  x: number,
  y: number,
): readonly [number, number] {
  const dx = x - x1;
  const dy = y - y1;
  if (isSegment(kind)) {
    const length = Math.hypot(dx, dy);
    const angle =
      Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
    return [x1 + length * Math.cos(angle), y1 + length * Math.sin(angle)];
  }
  const side = Math.max(Math.abs(dx), Math.abs(dy));
  return [x1 + side * (dx < 0 ? -1 : 1), y1 + side * (dy < 0 ? -1 : 1)];
}
