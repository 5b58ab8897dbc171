import { describe, expect, it } from "vitest";
import { draw } from "./draw";
import { shift, xformItem } from "./geometry";
import { commitInk, jumpInk, redoInk, undoInk, type TabInk } from "./history";
import {
  compactInk,
  emptyInk,
  hasInk,
  itemsAt,
  pinRecordingBases,
  resolveRecording,
} from "./model";
import { parseInk } from "./parse";
import {
  serializeInk,
  serializeInkJson,
  sessionInk,
  sessionInkJson,
  sessionInkSegments,
} from "./serialize";
import { picture, PNG_1PX, shape, stroke } from "./testItems";
import {
  CLOSED_KINDS,
  COORD_LIMIT,
  SEGMENT_KINDS,
  type InkAction,
  type InkHistory,
  type InkItem,
  type Recording,
} from "./types";

/**
 * The session segments joined are the session text, whole and compacted
 * (whose one step has a fresh id and time), and each key names one text.
 */
function expectSegmentsAsText(ink: InkHistory) {
  const fresh = /"id":"[^"]*","t":\d+,"kind":"add","label":"Earlier ink"/;
  const texts = new Map<string, string>();
  for (const limit of [undefined, 10]) {
    const segments = sessionInkSegments(ink, limit);
    const joined = segments
      .map((segment) => {
        if (typeof segment === "string") return segment;
        expect(texts.get(segment.key) ?? segment.text).toBe(segment.text);
        texts.set(segment.key, segment.text);
        return segment.text;
      })
      .join("");
    expect(joined.replace(fresh, "")).toBe(
      sessionInkJson(ink, limit).replace(fresh, ""),
    );
  }
}

/** A history with every item kind, a restack, a page change and a recording. */
function everyKind(): InkHistory {
  const items: InkItem[] = [
    stroke("p1", [1.234, 2.345, 0.567, 3, 4, 0.5, 5, 6, 1], {
      ts: [0, 4.1, 8.2],
    }),
    stroke("p2", [1, 1, 0.5], { style: "pro" }),
    stroke("p3", [1, 1, 0.5, 2, 2, 0.5], { style: "calligraphy" }),
    {
      ...stroke("h", [0, 0, 0.5, 30, 0, 0.5]),
      kind: "highlighter",
      style: undefined,
      opacity: 0.4,
    },
    ...SEGMENT_KINDS.map((kind) => shape(kind, kind, 0, 0, 30, 20)),
    ...CLOSED_KINDS.map((kind) =>
      shape(kind, kind, 0, 0, 30, 20, {
        fill: "#FFC83D",
        fillOpacity: 0.5,
        turn: 0.3,
      }),
    ),
    { ...picture("img1"), crop: { l: 10, t: 0, r: 5, b: 0 }, rot: 1 },
    picture("img2"),
  ];
  let t: TabInk = { ink: emptyInk(), inkRev: 0 };
  for (const item of items)
    t = commitInk(t, { kind: "add", label: "Add", add: [item], del: [] })!.tab;
  t = commitInk(t, {
    kind: "order",
    label: "Send to back",
    add: [],
    del: [],
    order: { ids: ["h"], at: 0 },
  })!.tab;
  t = commitInk(t, {
    kind: "add",
    label: "Add page",
    add: [],
    del: [],
    pagesDelta: 1,
    layout: { from: [{ s: 0 }], to: [{ s: 0 }, { s: null, r: 1 }] },
  })!.tab;
  const rec: Recording = {
    id: "r1",
    name: "Recording 1",
    startedAt: 5,
    duration: 100,
    baseText: null,
    baseAt: 2,
    baseFirst: t.ink.actions[0]!.id,
    baseKey: t.ink.actions[1]!.id,
    baseItems: [picture("img3")],
    ops: [
      { t: 1, k: "do", action: t.ink.actions[2]! },
      { t: 2, k: "undo" },
      { t: 3, k: "text", ch: [[0, 1, "x"]] },
    ],
  };
  return { ...t.ink, recordings: [rec] };
}

describe("written forms", () => {
  it("round-trips a history with every item kind", () => {
    const ink = everyKind();
    const back = parseInk(JSON.parse(serializeInkJson(ink)));
    expect(back).toEqual(
      parseInk(JSON.parse(JSON.stringify(serializeInk(ink)))),
    );
    expect([...itemsAt(back).keys()]).toEqual([...itemsAt(ink).keys()]);
    expect(back.recordings).toEqual(ink.recordings);
    expect(back.actions.map((a) => a.label)).toEqual(
      ink.actions.map((a) => a.label),
    );
    expect(itemsAt(back).get("p1")!.pts).toEqual([
      1.2, 2.3, 0.57, 3, 4, 0.5, 5, 6, 1,
    ]);
    expect(back.cursor).toBe(ink.cursor);
  });

  it("writes a picture once however often it appears and reads it back identical", () => {
    const ink = everyKind();
    const text = serializeInkJson(ink);
    expect(text.split(PNG_1PX)).toHaveLength(2);
    const back = parseInk(JSON.parse(text));
    expect(itemsAt(back).get("img1")!.src).toBe(PNG_1PX);
    expect(back.recordings[0]!.baseItems![0]!.src).toBe(PNG_1PX);
  });

  it("puts the history's own keys first and add and del last, and leaves the branch out", () => {
    let t: TabInk = { ink: emptyInk(), inkRev: 0 };
    for (const id of ["a", "b"])
      t = commitInk(t, {
        kind: "add",
        label: "Pen stroke",
        add: [stroke(id)],
        del: [],
      })!.tab;
    t = commitInk(
      { ...t, ink: { ...t.ink, cursor: 1 } },
      { kind: "add", label: "Pen stroke", add: [stroke("c")], del: [] },
    )!.tab;
    expect(t.ink.branch).toBeDefined();
    const text = serializeInkJson(t.ink);
    expect(Object.keys(JSON.parse(text))).toEqual([
      "v",
      "cursor",
      "recordings",
      "actions",
    ]);
    expect(Object.keys(JSON.parse(text).actions[0])).toEqual([
      "id",
      "t",
      "kind",
      "label",
      "add",
      "del",
    ]);
    expect(text).not.toContain("branch");
    expect(sessionInkJson(t.ink)).not.toContain("branch");
    expect(serializeInkJson(t.ink)).toBe(text);
  });

  it("writes the same text from its caches as afresh, whatever happened to the log since", () => {
    const commit = (t: TabInk, id: string) =>
      commitInk(t, {
        kind: "add",
        label: "Pen stroke",
        add: [stroke(id)],
        del: [],
      })!.tab;
    const start = ["a", "b", "c"].reduce(commit, {
      ink: emptyInk(),
      inkRev: 0,
    } as TabInk);
    const grown = commit(start, "d");
    const branched = commit(
      { ...start, ink: { ...start.ink, cursor: 1 } },
      "e",
    );
    const rewritten: InkHistory = {
      ...start.ink,
      actions: [
        start.ink.actions[0]!,
        { ...start.ink.actions[1]!, label: "Changed" },
      ],
    };
    for (const ink of [
      start.ink,
      grown.ink,
      branched.ink,
      rewritten,
      start.ink,
    ])
      expect(JSON.parse(serializeInkJson(ink))).toEqual(
        JSON.parse(JSON.stringify(serializeInk(ink))),
      );
  });

  it("writes the same bytes again after reading what it wrote", () => {
    const ink = everyKind();
    // Items as other tools make them: fields added or reordered by transforms and copies.
    const reshaped: InkItem[] = [
      { ...shape("r", "rect", 0, 0, 10, 10), turn: 7, fill: null },
      xformItem(shape("e", "ellipse", 0, 0, 10, 10), {
        ox: 5,
        oy: 5,
        s: 1.5,
        rot: 0.4,
        dx: 2,
        dy: 3,
      }),
      {
        locked: true,
        opacity: 0.5,
        size: 4,
        color: "#E5252A",
        ts: [0, 3.3],
        pts: [1.26, 2.04, 0.333, 7.77, 8.88, 1],
        style: "pro",
        kind: "pen",
        id: "scrambled",
      },
      { ...picture("img4"), rot: 2, crop: { b: 5, r: 0, t: 2, l: 1 } },
    ];
    const t = commitInk(
      { ink, inkRev: 0 },
      { kind: "add", label: "Add", add: reshaped, del: [] },
    )!.tab;
    const first = serializeInkJson(t.ink);
    expect(serializeInkJson(parseInk(JSON.parse(first)))).toBe(first);
    const plain = JSON.stringify(serializeInk(t.ink));
    expect(JSON.stringify(serializeInk(parseInk(JSON.parse(plain))))).toBe(
      plain,
    );
  });

  it("builds the session form from its caches as it would afresh, through every kind of step", () => {
    const pen = (t: TabInk, id: string) =>
      commitInk(t, { kind: "add", label: "Pen", add: [stroke(id)], del: [] })!
        .tab;
    const steps: ((t: TabInk) => TabInk)[] = [
      (t) => pen(t, "a"),
      (t) => pen(t, "b"),
      (t) => pen(t, "c"),
      (t) =>
        commitInk(t, {
          kind: "erase",
          label: "Erase",
          add: [],
          del: [itemsAt(t.ink).get("b")!],
        })!.tab,
      (t) => pen(t, "d"),
      (t) => undoInk(t)!.tab,
      (t) => undoInk(t)!.tab,
      (t) => pen(t, "e"),
      (t) =>
        commitInk(t, {
          kind: "order",
          label: "Send to back",
          add: [],
          del: [],
          order: { ids: ["e"], at: 0 },
        })!.tab,
      (t) =>
        commitInk(t, {
          kind: "move",
          label: "Move",
          add: [shift(itemsAt(t.ink).get("a")!, 5, 5)],
          del: [itemsAt(t.ink).get("a")!],
        })!.tab,
      (t) => pen(t, "f"),
      (t) => jumpInk(t, 0)!.tab,
    ];
    let t: TabInk = { ink: emptyInk(), inkRev: 0 };
    for (const step of steps) {
      t = step(t);
      const { branch: _branch, ...plain } = t.ink;
      expect(JSON.parse(sessionInkJson(t.ink))).toEqual(
        JSON.parse(JSON.stringify(plain)),
      );
      expectSegmentsAsText(t.ink);
      const compact = JSON.parse(sessionInkJson(t.ink, 10));
      expect(compact.actions.flatMap((a: InkAction) => a.add)).toEqual(
        JSON.parse(JSON.stringify([...itemsAt(t.ink).values()])),
      );
    }
  });

  it("compacts session ink above the limit and keeps it whole below", () => {
    const ink = everyKind();
    expectSegmentsAsText(ink);
    expect(sessionInk(ink).actions).toHaveLength(ink.actions.length);
    const small = sessionInk(ink, 100);
    expect(small.actions).toHaveLength(1);
    expect(small.actions[0]).toMatchObject({
      label: "Earlier ink",
      base: true,
    });
    expect([...itemsAt(small).keys()]).toEqual([...itemsAt(ink).keys()]);
    const smallText = parseInk(JSON.parse(sessionInkJson(ink, 100)));
    expect(smallText.actions).toHaveLength(1);
    expect([...itemsAt(smallText).values()]).toEqual([
      ...itemsAt(small).values(),
    ]);
    expect(Object.keys(JSON.parse(sessionInkJson(ink)))).toEqual([
      "v",
      "cursor",
      "recordings",
      "actions",
    ]);
  });
});

describe("parseInk", () => {
  const good = stroke("a", [0, 0, 0.5, 1, 1, 0.5]);
  const action = (add: unknown[], extra: object = {}) => ({
    id: "x",
    t: 1,
    kind: "add",
    label: "L",
    add,
    del: [],
    ...extra,
  });

  it.each([
    { name: "null", value: null, actions: 0, cursor: 0 },
    { name: "a string", value: "ink", actions: 0, cursor: 0 },
    {
      name: "actions not a list",
      value: { actions: { 0: 1 }, cursor: 2 },
      actions: 0,
      cursor: 0,
    },
    {
      name: "cursor beyond the log",
      value: {
        actions: [action([good]), action([good]), action([good])],
        cursor: 99,
      },
      actions: 3,
      cursor: 3,
    },
    {
      name: "missing cursor",
      value: { actions: [action([good]), action([good])] },
      actions: 2,
      cursor: 2,
    },
    {
      name: "fractional negative cursor",
      value: { actions: [action([good])], cursor: -0.5 },
      actions: 1,
      cursor: 0,
    },
    {
      name: "NaN cursor",
      value: { actions: [action([good])], cursor: Number.NaN },
      actions: 1,
      cursor: 1,
    },
    {
      name: "actions that are not records",
      value: { actions: [1, "a", null, [], action([good])] },
      actions: 1,
      cursor: 1,
    },
  ])("accepts $name", ({ value, actions, cursor }) => {
    const ink = parseInk(value);
    expect(ink.v).toBe(1);
    expect(ink.actions).toHaveLength(actions);
    expect(ink.cursor).toBe(cursor);
    expect(hasInk(ink)).toBe(actions > 0);
  });

  it.each([
    { name: "unknown kind", item: { ...good, kind: "laser" } },
    { name: "missing id", item: { ...good, id: undefined } },
    { name: "points not numbers", item: { ...good, pts: ["0", 0, 0.5] } },
    { name: "NaN point", item: { ...good, pts: [Number.NaN, 0, 0.5] } },
    { name: "no whole triple", item: { ...good, pts: [1, 2] } },
    {
      name: "shape with one point",
      item: { ...good, kind: "rect", pts: [0, 0, 0.5] },
    },
    {
      name: "picture from the network",
      item: { ...picture("i"), src: "https://example.com/a.png" },
    },
    {
      name: "picture from a file",
      item: { ...picture("i"), src: "file:///etc/passwd" },
    },
    {
      name: "script data URL",
      item: { ...picture("i"), src: "data:text/html;base64,PHNjcmlwdD4=" },
    },
    {
      name: "svg data URL",
      item: { ...picture("i"), src: "data:image/svg+xml;base64,PHN2Zz4=" },
    },
    {
      name: "picture pool key to nothing",
      item: { ...picture("i"), src: "@7" },
    },
  ])("drops an item with $name", ({ item }) => {
    expect(
      parseInk({ actions: [action([item, good])] }).actions[0]!.add.map(
        (i) => i.id,
      ),
    ).toEqual(["a"]);
  });

  it.each([
    {
      name: "huge coordinates",
      field: { pts: [1e300, -1e300, 7] },
      check: (i: InkItem) =>
        i.pts.every((v) => Math.abs(v) <= 1e7) && i.pts[2] === 1,
    },
    {
      name: "bad colour and size",
      field: { color: "red", size: "9", opacity: 3 },
      check: (i: InkItem) =>
        i.color === "#1B1B1B" && i.size === 3 && i.opacity === 1,
    },
    {
      name: "bad style",
      field: { style: "brush" },
      check: (i: InkItem) => i.style === "basic",
    },
    {
      name: "time stamps of the wrong count",
      field: { ts: [0] },
      check: (i: InkItem) => i.ts === undefined,
    },
    {
      name: "odd trailing values",
      field: { pts: [0, 0, 0.5, 1, 1, 0.5, 9] },
      check: (i: InkItem) => i.pts.length === 6,
    },
  ])("repairs $name", ({ field, check }) => {
    const item = parseInk({ actions: [action([{ ...good, ...field }])] })
      .actions[0]!.add[0]!;
    expect(check(item)).toBe(true);
  });

  it.each([
    {
      name: "fractional pagesDelta",
      extra: { pagesDelta: 1.7 },
      check: (a: Record<string, unknown>) => a.pagesDelta === 1,
    },
    {
      name: "pagesDelta text",
      extra: { pagesDelta: "2" },
      check: (a: Record<string, unknown>) => a.pagesDelta === undefined,
    },
    {
      name: "order without ids",
      extra: { order: { at: 2 } },
      check: (a: Record<string, unknown>) => a.order === undefined,
    },
    {
      name: "order with junk ids",
      extra: { order: { ids: ["a", 3], at: -4 } },
      check: (a: Record<string, unknown>) =>
        JSON.stringify(a.order) === '{"ids":["a"],"at":0}',
    },
    {
      name: "layout halves missing",
      extra: { layout: { from: [] } },
      check: (a: Record<string, unknown>) => a.layout === undefined,
    },
    {
      name: "unknown kind",
      extra: { kind: "boom" },
      check: (a: Record<string, unknown>) => a.kind === "add",
    },
  ])("normalises an action with $name", ({ extra, check }) => {
    const parsed = parseInk({ actions: [action([good], extra)] }).actions[0]!;
    expect(check(parsed as unknown as Record<string, unknown>)).toBe(true);
  });

  it.each([
    { name: "a picture", url: PNG_1PX, kept: ["i", "a"] },
    {
      name: "a web page",
      url: "data:text/html;base64,PHNjcmlwdD4=",
      kept: ["a"],
    },
    { name: "not a string", url: 42, kept: ["a"] },
  ])(
    "takes pooled pictures only when the pool holds $name",
    ({ url, kept }) => {
      const ink = parseInk({
        imgs: { "@0": url },
        actions: [action([{ ...picture("i"), src: "@0" }, good])],
      });
      expect(ink.actions[0]!.add.map((i) => i.id)).toEqual(kept);
    },
  );

  it("keeps a base flag only on the first action", () => {
    const ink = parseInk({
      actions: [action([good], { base: true }), action([good], { base: true })],
    });
    expect(ink.actions.map((a) => a.base)).toEqual([true, undefined]);
  });

  it("normalises recordings and their ops", () => {
    const ink = parseInk({
      actions: [],
      recordings: [
        {
          id: "r",
          baseAt: "x",
          ops: [
            { t: 1, k: "do", action: { nope: 1 } },
            { t: "a", k: "undo" },
            { k: "text", ch: [[0, 1, "a"], "bad"] },
            { k: "jump" },
          ],
        },
        "junk",
      ],
    });
    expect(ink.recordings).toHaveLength(1);
    expect(ink.recordings[0]).toMatchObject({
      baseAt: 0,
      baseText: null,
      ops: [
        { t: 0, k: "undo" },
        { t: 0, k: "text", ch: [[0, 1, "a"]] },
      ],
    });
  });
});

describe("compacting and recording bases", () => {
  it("folds everything visible into one base action", () => {
    const ink = everyKind();
    const compact = compactInk(ink);
    expect(compact.cursor).toBe(1);
    expect([...itemsAt(compact).values()]).toEqual([...itemsAt(ink).values()]);
    expect(compactInk(emptyInk())).toMatchObject({ actions: [], cursor: 0 });
  });

  it.each([
    { name: "valid base", baseAt: 2, first: true, items: 2 },
    { name: "base at zero", baseAt: 0, first: false, items: 0 },
    { name: "lost base", baseAt: 2, first: false, items: 0 },
  ])("resolves a recording with a $name", ({ baseAt, first, items }) => {
    let t: TabInk = { ink: emptyInk(), inkRev: 0 };
    for (const id of ["a", "b", "c"])
      t = commitInk(t, {
        kind: "add",
        label: "Pen stroke",
        add: [stroke(id)],
        del: [],
      })!.tab;
    const rec: Recording = {
      id: "r",
      name: "R",
      startedAt: 0,
      duration: 0,
      baseText: null,
      baseAt,
      baseFirst: first ? t.ink.actions[0]!.id : "other",
      baseKey: t.ink.actions[1]!.id,
      ops: [],
    };
    expect(resolveRecording(t.ink, rec).baseItems).toHaveLength(items);
    const kept = { ...t.ink, recordings: [rec] };
    expect(pinRecordingBases(kept, kept) === kept).toBe(
      items > 0 || baseAt === 0,
    );
  });
});

describe("ink read from anywhere", () => {
  /** A deterministic generator of junk shaped somewhat like ink. */
  function junk(seed: number) {
    let state = seed;
    const rand = () =>
      (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pick = <T>(list: readonly T[]): T =>
      list[Math.floor(rand() * list.length)]!;
    const atoms = [
      0,
      -1,
      1e308,
      -1e308,
      Number.NaN,
      0.5,
      3,
      "x",
      "",
      null,
      true,
      [],
      {},
      "@0",
    ];
    const value = (depth: number): unknown => {
      const r = rand();
      if (depth > 3 || r < 0.4) return pick(atoms);
      if (r < 0.6)
        return Array.from({ length: Math.floor(rand() * 7) }, () =>
          value(depth + 1),
        );
      const keys = [
        "id",
        "kind",
        "pts",
        "ts",
        "size",
        "color",
        "style",
        "fill",
        "turn",
        "src",
        "crop",
        "rot",
        "add",
        "del",
        "order",
        "layout",
        "pagesDelta",
        "base",
        "cursor",
        "actions",
        "ops",
        "k",
        "action",
      ];
      return Object.fromEntries(
        Array.from({ length: Math.floor(rand() * 8) }, () => [
          pick(keys),
          value(depth + 1),
        ]),
      );
    };
    /** Any magnitude from a fraction of a unit to past the coordinate limit, either sign. */
    const coordinate = () =>
      rand() < 0.1
        ? pick([COORD_LIMIT, -COORD_LIMIT])
        : (rand() < 0.5 ? -1 : 1) * rand() * 10 ** (rand() * 8);
    const kinds = [
      "pen",
      "pen",
      "highlighter",
      "rect",
      "ellipse",
      "star",
      "arrow",
      "image",
      "bogus",
    ];
    const item = () => ({
      id: pick(["a", "b", "c", 7]),
      kind: pick(kinds),
      style: pick(["pro", "calligraphy", 3]),
      pts: Array.from({ length: Math.floor(rand() * 30) }, () =>
        rand() < 0.97 ? coordinate() : pick(atoms),
      ),
      size: pick([3, -2, 1e9, "3"]),
      turn: pick([0.5, Number.NaN, 1e300]),
      src: pick([PNG_1PX, "@0", "http://x"]),
      crop: value(2),
      rot: pick([1, 7, -3, 0.5]),
    });
    return {
      v: pick([1, 2, "1"]),
      imgs: pick([
        { "@0": PNG_1PX },
        { "@0": "data:text/plain;base64,AA==" },
        "junk",
      ]),
      cursor: pick([0, 2, 99, -4, Number.NaN, "3"]),
      actions: Array.from({ length: Math.floor(rand() * 6) }, () =>
        pick([
          value(0),
          {
            id: "x",
            kind: pick(["add", "order", "boom"]),
            add: [item(), item()],
            del: [item()],
            order: value(1),
            layout: value(1),
            pagesDelta: value(2),
            base: rand() < 0.5,
          },
        ]),
      ),
      recordings: [
        value(0),
        {
          id: "r",
          baseAt: value(2),
          ops: [
            value(1),
            { k: "do", action: { id: "y", add: [item()], del: [] } },
          ],
        },
      ],
    };
  }

  it.each(Array.from({ length: 40 }, (_, seed) => ({ seed })))(
    "junk $seed replays, steps, draws and writes without failing",
    ({ seed }) => {
      const ink = parseInk(JSON.parse(JSON.stringify(junk(seed + 1))));
      expect(
        Number.isInteger(ink.cursor) &&
          ink.cursor >= 0 &&
          ink.cursor <= ink.actions.length,
      ).toBe(true);
      let t: TabInk = { ink, inkRev: 0, canvas: { bg: "letter", pages: 1 } };
      for (let step = undoInk(t); step; step = undoInk(t)) t = step.tab;
      for (let step = redoInk(t); step; step = redoInk(t)) t = step.tab;
      for (const item of itemsAt(t.ink).values())
        expect(typeof draw(item).d).toBe("string");
      expect(parseInk(JSON.parse(serializeInkJson(t.ink)))).toEqual(
        parseInk(
          JSON.parse(
            serializeInkJson(parseInk(JSON.parse(serializeInkJson(t.ink)))),
          ),
        ),
      );
    },
  );
});
