/**
 * Region bitmaps and the SVG stand-in of the tiled renderer, driven slice by
 * slice on a recording 2D context with a clock the test moves: jsdom has no
 * canvas, and the rules under test are which bitmaps exist, at what scale
 * and when, not their pixels (the browser tests compare those).
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  drawRegion,
  highScale,
  LOW_SCALE,
  newRegion,
  type Region,
} from "./regions";
import { stroke } from "./testItems";
import { TiledRenderer, rendererStats } from "./tiledRenderer";
import type { InkItem } from "./types";

/** The renderer's own state, read where no public view of it exists. */
interface Inside {
  readonly regions: Map<string, Region>;
  readonly tiles: Map<string, { readonly canvas: HTMLCanvasElement }>;
  readonly generation: number;
  readonly channel: MessageChannel;
  slice(generation: number): void;
}
const inside = (renderer: TiledRenderer) => renderer as unknown as Inside;

let clock = 0;
const renderers: TiledRenderer[] = [];
const AREA = { w: 800, h: 600 };

/** A context that accepts every call and keeps what `drawImage` drew from. */
function recordingContext(canvas: HTMLCanvasElement) {
  const drawn: unknown[] = [];
  const target: Record<string | symbol, unknown> = {
    canvas,
    drawn,
    drawImage: (source: unknown) => drawn.push(source),
  };
  return new Proxy(target, {
    get: (object, key) => (key in object ? object[key] : () => undefined),
    set: (object, key, value) => {
      object[key] = value;
      return true;
    },
  });
}

beforeEach(() => {
  clock = 0;
  vi.spyOn(performance, "now").mockImplementation(() => clock);
  const contexts = new WeakMap<HTMLCanvasElement, unknown>();
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
    function (this: HTMLCanvasElement) {
      if (!contexts.has(this)) contexts.set(this, recordingContext(this));
      return contexts.get(this) as CanvasRenderingContext2D;
    },
  );
  vi.stubGlobal("Path2D", class {});
});

afterEach(() => {
  for (const renderer of renderers.splice(0)) renderer.dispose();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  Object.defineProperty(window, "devicePixelRatio", {
    value: 1,
    configurable: true,
  });
});

/** A renderer whose slices run only when the test steps them. */
function renderer(items: readonly InkItem[], x = 0): TiledRenderer {
  const made = new TiledRenderer();
  renderers.push(made);
  inside(made).channel.port1.onmessage = null;
  made.setItems(items, null, null);
  made.setView({ x, y: 0, s: 1 }, AREA, false);
  return made;
}

/** Runs one slice; true when it left more work for another. */
function step(made: TiledRenderer): boolean {
  const generation = inside(made).generation;
  inside(made).slice(generation);
  return inside(made).generation !== generation;
}

function drain(made: TiledRenderer): void {
  for (let i = 0; i < 1000; i++) if (!step(made)) return;
  throw new Error("the renderer never came to rest");
}

const line = (id: string, x0: number, x1: number, y = 100) =>
  stroke(id, [x0, y, 0.5, x1, y, 0.5]);

/** Many strokes across the cell at the origin. */
const strokes = (n: number, prefix = "s") =>
  Array.from({ length: n }, (_, i) =>
    line(`${prefix}${i}`, 20, 900, 20 + (i % 480)),
  );

describe("region bitmaps", () => {
  it("draws the high bitmap when sharper than the low one would look, a stale one only while the low one is stale too", () => {
    const low = document.createElement("canvas");
    const high = document.createElement("canvas");
    const cases: {
      zoom: number;
      highStale: boolean;
      stale: boolean;
      hasLow: boolean;
      drawn: HTMLCanvasElement;
    }[] = [
      { zoom: 1, highStale: false, stale: false, hasLow: true, drawn: high },
      {
        zoom: 1.5 * LOW_SCALE,
        highStale: false,
        stale: false,
        hasLow: true,
        drawn: low,
      },
      { zoom: 1, highStale: true, stale: false, hasLow: true, drawn: low },
      { zoom: 1, highStale: true, stale: true, hasLow: true, drawn: high },
      { zoom: 1, highStale: true, stale: false, hasLow: false, drawn: high },
    ];
    for (const { zoom, highStale, stale, hasLow, drawn } of cases) {
      const region = newRegion("0,0", { x: 0, y: 0, w: 1024, h: 1024 });
      Object.assign(region, {
        low: hasLow ? low : null,
        high: { canvas: high, scale: 1.5 },
        highStale,
        stale,
      });
      const ctx = recordingContext(document.createElement("canvas"));
      drawRegion(ctx as unknown as CanvasRenderingContext2D, region, zoom);
      expect(
        ctx.drawn,
        JSON.stringify({ zoom, highStale, stale, hasLow }),
      ).toEqual([drawn]);
    }
  });

  it.each([
    { ratio: 1, scale: 1.5 },
    { ratio: 2, scale: Math.sqrt(3_000_000 / 1024 ** 2) },
  ])(
    "paints high bitmaps at screen sharpness capped to three million pixels (pixel ratio $ratio), only within one screen of the view, after rest",
    ({ ratio, scale }) => {
      Object.defineProperty(window, "devicePixelRatio", {
        value: ratio,
        configurable: true,
      });
      // Ink in the cell in view, in the next cell (within one screen of the
      // 800-unit view) and in the cell after, which starts past that screen.
      const items = [
        line("here", 100, 200),
        line("next", 1100, 1200),
        line("far", 2100, 2200),
      ];
      const made = renderer(items);
      const regions = inside(made).regions;
      drain(made);
      expect(regions.get("0,0")?.low).not.toBeNull();
      expect(
        regions.get("0,0")?.high,
        "the view has not rested yet",
      ).toBeNull();

      clock += 1000;
      drain(made);
      const high = regions.get("0,0")!.high!;
      expect(highScale(regions.get("0,0")!.rect, ratio)).toBeCloseTo(scale);
      expect(high.scale).toBeCloseTo(scale);
      expect(high.canvas.width).toBe(Math.ceil(1024 * scale));
      expect(high.canvas.width * high.canvas.height).toBeLessThan(3_010_000);
      expect(regions.get("1,0")?.high?.scale).toBeCloseTo(scale);
      expect(regions.get("2,0")?.high ?? null).toBeNull();

      // Panned to the far ink: its cell gets a high bitmap, the one left behind lets its go.
      made.setView({ x: -2000, y: 0, s: 1 }, AREA, false);
      clock += 1000;
      drain(made);
      expect(regions.get("2,0")?.high?.scale).toBeCloseTo(scale);
      expect(regions.get("0,0")?.high).toBeNull();
      expect(high.canvas.width, "the dropped bitmap is released").toBe(0);
    },
  );

  it("keeps a stale high bitmap until its replacement is completely painted", () => {
    const items = strokes(400);
    const made = renderer(items);
    const region = () => inside(made).regions.get("0,0")!;
    drain(made);
    clock += 1000;
    drain(made);
    const old = region().high!.canvas;

    made.setItems(items.slice(1), null, null);
    expect(region().highStale).toBe(true);
    expect(region().high?.canvas).toBe(old);
    clock += 1000;
    let partway = 0;
    while (step(made)) {
      const next = region().highNext;
      if (!next) continue;
      // A replacement is painted a slice at a time; the old bitmap stays meanwhile.
      if (next.at > 0 && next.at < next.items.length) partway++;
      expect(region().high?.canvas).toBe(old);
      expect(old.width).toBeGreaterThan(0);
    }
    expect(partway).toBeGreaterThan(0);
    expect(region().high?.canvas).not.toBe(old);
    expect(region().highStale).toBe(false);
    expect(old.width, "the replaced bitmap is released").toBe(0);
  });
});

describe("disposal", () => {
  it("releases every tile and region bitmap and leaves the shared budget", () => {
    const made = renderer(strokes(50));
    drain(made);
    clock += 1000;
    drain(made);
    const { regions, tiles } = inside(made);
    const bitmaps = [
      ...[...tiles.values()].map((tile) => tile.canvas),
      ...[...regions.values()].flatMap((region) => [
        region.low,
        region.high?.canvas,
      ]),
    ].filter((canvas): canvas is HTMLCanvasElement => !!canvas);
    expect(bitmaps.length).toBeGreaterThan(2);
    expect(rendererStats().renderers).toBe(1);

    made.dispose();
    expect(bitmaps.filter((canvas) => canvas.width > 0)).toEqual([]);
    expect(rendererStats()).toEqual({ bytes: 0, tiles: 0, renderers: 0 });
  });
});

describe("the SVG stand-in", () => {
  it("holds at most the cap of items in view until the bitmaps cover it", () => {
    const made = renderer(strokes(500));
    expect(made.isCovered()).toBe(false);
    const shown = made.fallbackItems(300);
    expect(shown).toHaveLength(300);
    expect(new Set(shown).size).toBe(300);
    drain(made);
    expect(made.isCovered()).toBe(true);
    expect(made.fallbackItems(300)).toEqual([]);
  });

  it("keeps the stacking order of ink overlapping across a cell edge", () => {
    // The lower stroke lies in the right cell only; the upper one crosses the edge onto it.
    const lower = line("lower", 1100, 1150);
    const upper = line("upper", 1000, 1120);
    const made = renderer([lower, upper], -600);
    expect(made.fallbackItems(300)).toEqual([lower, upper]);
  });
});
