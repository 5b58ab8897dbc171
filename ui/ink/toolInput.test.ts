import { describe, expect, it } from "vitest";
import { EraseSession, eraseAt } from "./erase";
import {
  appendSample,
  finishedPoints,
  pressureOf,
  type GrowingStroke,
} from "./pointerInput";
import { stroke } from "./testItems";
import { DEFAULT_TOOL_PREFS, readToolPrefs, toolPrefsJson } from "./toolPrefs";

describe("pressure", () => {
  it.each([
    ["mouse", 0.9, "basic", 50, 0.5],
    ["mouse", 0, "pro", 100, 0.5],
    ["pen", 0, "basic", 50, 0.5],
    ["pen", 0.8, "basic", 50, 0.8],
    ["touch", 0.3, "calligraphy", 0, 0.3],
    ["pen", 0.8, "pro", 50, 0.8],
    ["pen", 0.8, "pro", 100, 1],
    ["pen", 0.7, "pro", 0, 0.5],
    ["pen", 0.1, "pro", 100, 0.05],
    ["pen", 0.3, "pro", 75, 0.2],
  ] as const)("%s at %s with the %s pen at %s%%", (type, p, style, k, want) => {
    expect(pressureOf(type, p, style, k)).toBeCloseTo(want, 6);
  });
});

describe("point spacing", () => {
  it("keeps samples 0.6 units apart and times to 0.1 ms", () => {
    const s: GrowingStroke = { pts: [], ts: [] };
    const added = [
      appendSample(s, 0, 0, 0.5, 0),
      appendSample(s, 0.3, 0.3, 0.5, 4.04),
      appendSample(s, 0.6, 0, 0.5, 8.06),
      appendSample(s, 0.6, 0.59, 0.5, 9),
      appendSample(s, 1.2, 0, 0.7, 12.34),
    ];
    expect(added).toEqual([true, false, true, false, true]);
    expect(s.pts).toEqual([0, 0, 0.5, 0.6, 0, 0.5, 1.2, 0, 0.7]);
    expect(s.ts).toEqual([0, 8.1, 12.3]);
  });

  it("turns a tap into a two-point dot and leaves longer strokes alone", () => {
    expect(finishedPoints({ pts: [5, 6, 0.4], ts: [0] })).toEqual({
      pts: [5, 6, 0.4, 5.01, 6, 0.4],
      ts: [0, 1],
    });
    const long = { pts: [0, 0, 0.5, 2, 0, 0.5], ts: [0, 3] };
    expect(finishedPoints(long)).toBe(long);
  });
});

/** A straight stroke of points at x = 0, 10, ..., 90 along y = 0, size 2. */
const line = () =>
  stroke("s", Array.from({ length: 10 }, (_, k) => [k * 10, 0, 0.5]).flat(), {
    size: 2,
    ts: Array.from({ length: 10 }, (_, k) => k * 5),
  });

describe("erasing part of a stroke", () => {
  const xs = (item: { pts: readonly number[] }) =>
    item.pts.filter((_, i) => i % 3 === 0);

  it.each([
    ["misses the stroke", 50, 20, 3, null],
    ["crosses a segment between points, taking none", 45, 0, 3, null],
    [
      "cuts the middle into two runs",
      50,
      0,
      3,
      [
        [0, 10, 20, 30, 40],
        [60, 70, 80, 90],
      ],
    ],
    ["takes the first point", 0, 0, 3, [[10, 20, 30, 40, 50, 60, 70, 80, 90]]],
    [
      "leaves a single point, which is dropped",
      10,
      0,
      8,
      [[20, 30, 40, 50, 60, 70, 80, 90]],
    ],
    ["takes every point", 45, 0, 60, []],
  ] as const)("%s", (_, x, y, r, want) => {
    const pieces = eraseAt(line(), x, y, r, true);
    expect(pieces && pieces.map(xs)).toEqual(want);
  });

  it("gives pieces new ids, the stroke's fields and their time stamps", () => {
    const [a, b] = eraseAt(line(), 50, 0, 3, true)!;
    expect(a!.id).not.toBe("s");
    expect(b!.id).not.toBe(a!.id);
    expect(b).toMatchObject({
      color: "#1B1B1B",
      size: 2,
      ts: [30, 35, 40, 45],
    });
  });

  it("removes a whole stroke, or a shape, in either mode", () => {
    expect(eraseAt(line(), 50, 0, 3, false)).toEqual([]);
    const rect = {
      ...line(),
      kind: "rect" as const,
      pts: [0, 0, 0.5, 40, 40, 0.5],
    };
    expect(eraseAt(rect, 40, 20, 2, true)).toEqual([]);
    expect(eraseAt(rect, 20, 20, 2, true)).toBeNull();
    expect(eraseAt({ ...rect, fill: "#FF0000" }, 20, 20, 2, true)).toEqual([]);
  });
});

describe("an eraser gesture", () => {
  it("commits nothing when a partial erase took no point, keeping the stroke in place", () => {
    const items = [line(), stroke("t", [0, 50, 0.5, 90, 50, 0.5])];
    const session = new EraseSession(items);
    expect(session.eraseAt(45, 0, 3, true)).toBe(false);
    expect(session.items()).toEqual(items);
    expect(session.result()).toBeNull();
  });

  it("keeps the pieces in the cut stroke's place and labels the step", () => {
    const below = stroke("below", [0, -50, 0.5, 0, 50, 0.5]);
    const above = stroke("above", [100, -50, 0.5, 100, 50, 0.5]);
    const session = new EraseSession([below, line(), above]);
    session.eraseAt(50, 0, 3, true);
    const ids = session.items().map((item) => item.id);
    expect(ids[0]).toBe("below");
    expect(ids[3]).toBe("above");
    expect(session.result()).toMatchObject({
      label: "Erase part of a stroke",
      del: [{ id: "s" }],
    });
    expect(session.result()!.add).toHaveLength(2);
  });

  it("commits only what is left of pieces erased again in the same gesture", () => {
    const session = new EraseSession([line()]);
    session.eraseAt(50, 0, 3, true);
    session.eraseAt(75, 0, 30, true);
    expect(session.result()).toMatchObject({
      label: "Erase part of a stroke",
      del: [{ id: "s" }],
    });
    expect(session.result()!.add.map((item) => item.pts.length / 3)).toEqual([
      5,
    ]);
    session.eraseAt(0, 0, 60, true);
    expect(session.result()).toEqual({
      label: "Erase",
      add: [],
      del: [line()],
    });
  });

  it("finds what it touches among many strokes, pieces cut earlier in the gesture included", () => {
    // A grid of short strokes, some of them far apart and one spanning everything.
    const many = Array.from({ length: 400 }, (_, k) =>
      stroke(`k${k}`, [
        (k % 20) * 300,
        Math.floor(k / 20) * 300,
        0.5,
        (k % 20) * 300 + 100,
        Math.floor(k / 20) * 300,
        0.5,
      ]),
    );
    const xsAlong = Array.from({ length: 1401 }, (_, k) => -5000 + k * 10);
    const long = stroke(
      "long",
      xsAlong.flatMap((x) => [x, 1250, 0.5]),
      { size: 2 },
    );
    const session = new EraseSession([...many, long]);
    expect(session.eraseAt(3050, 600, 3, false)).toBe(true);
    expect(session.eraseAt(8000, 1250, 3, true)).toBe(true);
    expect(session.eraseAt(7990, 1250, 30, true)).toBe(true);
    const left = session.items();
    expect(left).toHaveLength(401);
    expect(left.map((item) => item.id)).not.toContain("k50");
    const ends = left
      .slice(-2)
      .map((item) => [item.pts[0], item.pts[item.pts.length - 3]]);
    expect(ends).toEqual([
      [-5000, 7950],
      [8030, 9000],
    ]);
    expect(session.result()).toMatchObject({
      del: [{ id: "k50" }, { id: "long" }],
    });
    expect(session.result()!.add).toEqual(left.slice(-2));
  });

  it("never erases locked items or pictures", () => {
    const locked = { ...line(), id: "l", locked: true };
    const picture = { ...line(), id: "p", kind: "image" as const };
    const session = new EraseSession([locked, picture]);
    expect(session.eraseAt(50, 0, 10, false)).toBe(false);
    expect(session.result()).toBeNull();
  });
});

describe("stored tool preferences", () => {
  const d = DEFAULT_TOOL_PREFS;
  it.each([
    ["missing", null, {}],
    ["unreadable JSON", "{pen:", {}],
    ["an array", "[1,2]", {}],
    [
      "unknown keys",
      '{"colour":"#FF0000","eraserSize":20}',
      { eraserSize: 20 },
    ],
    ["an eraser too large", '{"eraserSize":61}', {}],
    ["pressure as text", '{"pressure":"80"}', {}],
    ["a hold time out of range", '{"holdMs":200}', {}],
    [
      "an unknown pen style",
      '{"penStyle":"brush","pressure":0}',
      { pressure: 0 },
    ],
    [
      "a switch as a number",
      '{"inkToLine":0,"inkToShape":false}',
      { inkToShape: false },
    ],
    [
      "a pen with a bad colour and a good size",
      '{"pen":{"size":24,"color":"red","opacity":0.5}}',
      { pen: { size: 24, color: d.pen.color, opacity: 0.5 } },
    ],
    [
      "a highlighter wider than its panel allows",
      '{"highlighter":{"size":41,"color":"#00FF00","opacity":0.05}}',
      {
        highlighter: {
          size: d.highlighter.size,
          color: "#00FF00",
          opacity: d.highlighter.opacity,
        },
      },
    ],
    [
      "a shape fill that is not a colour",
      '{"shape":{"fill":"none","fillOpacity":2,"size":16}}',
      { shape: { ...d.shape, size: 16 } },
    ],
    [
      "a shape fill colour",
      '{"shape":{"fill":"#112233","fillOpacity":0}}',
      { shape: { ...d.shape, fill: "#112233", fillOpacity: 0 } },
    ],
  ])("%s", (_, text, changed) => {
    expect(readToolPrefs(text)).toEqual({ ...d, ...changed });
  });

  it("writes exactly the ten keys and reads them back", () => {
    const prefs = { ...d, penStyle: "pro" as const, pressure: 80, holdMs: 900 };
    const text = toolPrefsJson({ ...prefs, extra: 1 } as typeof prefs);
    expect(Object.keys(JSON.parse(text))).toEqual([
      "penStyle",
      "pen",
      "highlighter",
      "shape",
      "eraserMode",
      "eraserSize",
      "pressure",
      "inkToLine",
      "inkToShape",
      "holdMs",
    ]);
    expect(readToolPrefs(text)).toEqual(prefs);
  });
});
