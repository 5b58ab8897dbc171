import { describe, expect, it } from "vitest";
import {
  commitInk,
  jumpInk,
  redoInk,
  restackInk,
  selectionAfterStep,
  TRIM_ABOVE,
  undoInk,
  updateInkItems,
  type TabInk,
} from "./history";
import { pageSize, stackHeight } from "./geometry";
import { emptyInk, itemsAt } from "./model";
import { parseInk } from "./parse";
import { shape, stroke } from "./testItems";
import {
  COORD_LIMIT,
  MAX_PAGES,
  type CanvasSpec,
  type InkHistory,
} from "./types";

type Tab = TabInk & { readonly id: string };

const tab = (
  ink: InkHistory = emptyInk(),
  canvas: CanvasSpec | null = null,
): Tab => ({ id: "t", ink, inkRev: 0, canvas });

function add(t: Tab, id: string): Tab {
  return commitInk(t, {
    kind: "add",
    label: "Pen stroke",
    add: [stroke(id)],
    del: [],
  })!.tab;
}

const ids = (t: Tab) => [...itemsAt(t.ink).keys()];

describe("commit, undo and redo", () => {
  it.each([
    {
      name: "a new action after two undos keeps them as a branch that an immediate undo restores",
      run: (t: Tab) =>
        undoInk(
          add(undoInk(undoInk(add(add(add(t, "a"), "b"), "c"))!.tab)!.tab, "d"),
        )!.tab,
      visible: ["a"],
      redoable: ["b", "c"],
    },
    {
      name: "any other step between forgets the branch",
      run: (t: Tab) =>
        undoInk(
          undoInk(
            add(
              add(
                undoInk(undoInk(add(add(add(t, "a"), "b"), "c"))!.tab)!.tab,
                "d",
              ),
              "e",
            ),
          )!.tab,
        )!.tab,
      visible: ["a"],
      redoable: ["d", "e"],
    },
    {
      name: "redo re-applies the undone action",
      run: (t: Tab) => redoInk(undoInk(add(add(t, "a"), "b"))!.tab)!.tab,
      visible: ["a", "b"],
      redoable: [],
    },
  ])("$name", ({ run, visible, redoable }) => {
    const result = run(tab());
    expect(ids(result)).toEqual(visible);
    expect(
      result.ink.actions.slice(result.ink.cursor).map((a) => a.add[0]!.id),
    ).toEqual(redoable);
  });

  it.each([
    {
      name: "empty change",
      change: { kind: "add" as const, label: "x", add: [], del: [] },
      committed: false,
    },
    {
      name: "page added",
      change: {
        kind: "add" as const,
        label: "Add page",
        add: [],
        del: [],
        pagesDelta: 1,
      },
      committed: true,
    },
  ])("commits only real changes: $name", ({ change, committed }) => {
    expect(commitInk(tab(), change) !== null).toBe(committed);
  });

  it("bumps inkRev on every step and refuses steps that do nothing", () => {
    const one = add(tab(), "a");
    expect(one.inkRev).toBe(1);
    expect(undoInk(one)!.tab.inkRev).toBe(2);
    expect(redoInk(one)).toBeNull();
    expect(undoInk(tab())).toBeNull();
  });

  it("never undoes the folded base action", () => {
    const base: InkHistory = {
      v: 1,
      cursor: 1,
      recordings: [],
      actions: [
        {
          id: "b",
          t: 0,
          kind: "add",
          label: "Earlier ink",
          add: [stroke("a")],
          del: [],
          base: true,
        },
      ],
    };
    expect(undoInk(tab(base))).toBeNull();
    expect(jumpInk(add(tab(base), "x"), 0)!.tab.ink.cursor).toBe(1);
  });

  it("keeps the stacking place of a re-added id and puts new ids on top", () => {
    let t = add(add(add(tab(), "a"), "b"), "c");
    t = commitInk(t, {
      kind: "move",
      label: "Move",
      add: [stroke("a", [5, 5, 0.5])],
      del: [stroke("a")],
    })!.tab;
    t = commitInk(t, {
      kind: "add",
      label: "Pen stroke",
      add: [stroke("d")],
      del: [],
    })!.tab;
    expect(ids(t)).toEqual(["a", "b", "c", "d"]);
    expect(itemsAt(t.ink).get("a")!.pts).toEqual([5, 5, 0.5]);
  });
});

describe("page changes", () => {
  const pdf: CanvasSpec = {
    bg: "pdf",
    pages: 2,
    pdf: { id: "k", pages: 2, sizes: [], locked: false },
  };
  const layout = {
    from: [{ s: 0 }, { s: 1 }],
    to: [{ s: 1 }, { s: 0 }, { s: null }],
  };

  it.each([
    { name: "commit", step: (t: Tab) => t, pages: 3, slots: layout.to },
    {
      name: "undo",
      step: (t: Tab) => undoInk(t)!.tab,
      pages: 2,
      slots: layout.from,
    },
    {
      name: "redo",
      step: (t: Tab) => redoInk(undoInk(t)!.tab)!.tab,
      pages: 3,
      slots: layout.to,
    },
    {
      name: "jump back",
      step: (t: Tab) => jumpInk(t, 0)!.tab,
      pages: 2,
      slots: layout.from,
    },
  ])("$name moves pages and layout", ({ step, pages, slots }) => {
    const committed = commitInk(tab(emptyInk(), pdf), {
      kind: "add",
      label: "Add page",
      add: [],
      del: [],
      pagesDelta: 1,
      layout,
    })!.tab;
    const result = step(committed);
    expect(result.canvas!.pages).toBe(pages);
    expect(result.canvas!.pdf!.layout).toEqual(slots);
  });

  it.each([
    { name: "below one page", pages: 2, delta: -5, after: 1 },
    {
      name: "above the page limit",
      pages: MAX_PAGES - 1,
      delta: 50,
      after: MAX_PAGES,
    },
  ])(
    "stops $name, records the pages really changed, and undoes to the count before",
    ({ pages, delta, after }) => {
      const before = tab(emptyInk(), { bg: "letter", pages });
      const t = commitInk(before, {
        kind: "add",
        label: "Pages",
        add: [stroke("a")],
        del: [],
        pagesDelta: delta,
      })!.tab;
      expect(t.canvas!.pages).toBe(after);
      expect(t.ink.actions[0]!.pagesDelta).toBe(after - pages);
      expect(undoInk(t)!.tab.canvas!.pages).toBe(pages);
    },
  );

  it("caps a read history that asks for 300,001 pages at the page limit", () => {
    const grow = (id: string) => ({
      id,
      kind: "add",
      label: "Insert pages",
      add: [],
      del: [],
      pagesDelta: 100_000,
    });
    const ink = parseInk({
      actions: [grow("a"), grow("b"), grow("c")],
      cursor: 0,
    });
    const spec: CanvasSpec = {
      bg: "pdf",
      pages: 1,
      pdf: { id: "k", pages: 1, sizes: [{ w: 816, h: 1056 }], locked: false },
    };
    const t = jumpInk(tab(ink, spec), 3)!.tab;
    expect(t.canvas!.pages).toBe(MAX_PAGES);
    const g = pageSize(t.canvas);
    expect(g.sizes).toHaveLength(MAX_PAGES);
    expect(stackHeight(g, MAX_PAGES)).toBeLessThan(COORD_LIMIT);
    // A canvas read with its count unbounded is laid out to the limit too.
    expect(pageSize({ ...spec, pages: 300_001 }).tops).toHaveLength(MAX_PAGES);
  });
});

describe("jump", () => {
  it.each([
    { n: 1, cursor: 1, steps: ["undo", "undo"] },
    { n: 99, cursor: 3, steps: [] },
    { n: -5, cursor: 0, steps: ["undo", "undo", "undo"] },
  ])("to $n", ({ n, cursor, steps }) => {
    const t = add(add(add(tab(), "a"), "b"), "c");
    const result = jumpInk(t, n);
    expect(result?.tab.ink.cursor ?? t.ink.cursor).toBe(cursor);
    expect(result?.steps ?? []).toEqual(steps);
  });
});

describe("trimming", () => {
  function long(recording: boolean, count = TRIM_ABOVE + 1) {
    let t = tab();
    for (let i = 0; i < count; i++)
      t = commitInk(
        t,
        { kind: "add", label: "Pen stroke", add: [stroke(`s${i}`)], del: [] },
        { recording },
      )!.tab;
    return t;
  }

  it("folds the first 200 actions into an Earlier ink base above 400", () => {
    const t = long(false);
    expect(t.ink.actions).toHaveLength(TRIM_ABOVE + 1 - 199);
    expect(t.ink.actions[0]).toMatchObject({
      label: "Earlier ink",
      base: true,
      kind: "add",
    });
    expect(t.ink.actions[0]!.add).toHaveLength(200);
    expect(t.ink.cursor).toBe(t.ink.actions.length);
    expect(ids(t)).toEqual(
      Array.from({ length: TRIM_ABOVE + 1 }, (_, i) => `s${i}`),
    );
  });

  it("does not trim under a running recording", () => {
    expect(long(true).ink.actions).toHaveLength(TRIM_ABOVE + 1);
  });

  it("pins the base of a recording that started inside the folded part", () => {
    const before = long(false, 50);
    const rec = {
      id: "r",
      name: "Recording 1",
      startedAt: 0,
      duration: 1,
      baseText: null,
      baseAt: 50,
      baseFirst: before.ink.actions[0]!.id,
      baseKey: before.ink.actions[49]!.id,
      ops: [],
    };
    let t: Tab = { ...before, ink: { ...before.ink, recordings: [rec] } };
    for (let i = 50; i <= TRIM_ABOVE; i++) t = add(t, `s${i}`);
    const pinned = t.ink.recordings[0]!;
    expect(pinned.baseItems?.map((item) => item.id)).toEqual(
      Array.from({ length: 50 }, (_, i) => `s${i}`),
    );
  });
});

describe("update items", () => {
  const size = (s: number) => (item: ReturnType<typeof stroke>) => ({
    ...item,
    size: s,
  });
  const start = add(tab(), "a");

  it.each([
    {
      name: "same key within a second merges",
      key2: "size",
      dt: 500,
      actions: 2,
    },
    {
      name: "a later change makes a new step",
      key2: "size",
      dt: 1500,
      actions: 3,
    },
    {
      name: "another key makes a new step",
      key2: "opacity",
      dt: 100,
      actions: 3,
    },
  ])("$name", ({ key2, dt, actions }) => {
    const first = updateInkItems(
      start,
      { ids: ["a"], change: size(5), label: "Change pen size", key: "size" },
      null,
      { now: 1000 },
    )!;
    const second = updateInkItems(
      first.tab,
      { ids: ["a"], change: size(7), label: "Change pen size", key: key2 },
      first.last,
      { now: 1000 + dt },
    )!;
    expect(second.tab.ink.actions).toHaveLength(actions);
    expect(itemsAt(second.tab.ink).get("a")!.size).toBe(7);
    expect(undoInk(second.tab)!.tab.ink.cursor).toBe(actions - 1);
  });
});

describe("restack", () => {
  const overlapping = (id: string) => shape(id, "rect", 0, 0, 10, 10);
  const base = [
    overlapping("a"),
    overlapping("b"),
    overlapping("c"),
    shape("far", "rect", 500, 500, 510, 510),
  ].reduce<Tab>(
    (t, item) =>
      commitInk(t, { kind: "shape", label: "Rectangle", add: [item], del: [] })!
        .tab,
    tab(),
  );

  it.each([
    { dir: "forward" as const, sel: ["a"], order: ["b", "a", "c", "far"] },
    { dir: "backward" as const, sel: ["c"], order: ["a", "c", "b", "far"] },
    { dir: "front" as const, sel: ["a"], order: ["b", "c", "far", "a"] },
    { dir: "back" as const, sel: ["far"], order: ["far", "a", "b", "c"] },
    { dir: "back" as const, sel: ["a"], order: null },
    { dir: "forward" as const, sel: ["c"], order: null },
  ])("$dir of $sel", ({ dir, sel, order }) => {
    const result = restackInk(base, sel, dir);
    expect(result ? ids(result.tab) : null).toEqual(order);
  });

  it("restacks 200,000 items at once", () => {
    const many = Array.from({ length: 200_000 }, (_, i) => stroke(`s${i}`));
    let t = commitInk(tab(), {
      kind: "add",
      label: "Paste",
      add: [...many, stroke("top")],
      del: [],
    })!.tab;
    t = commitInk(t, {
      kind: "order",
      label: "Bring to front",
      add: [],
      del: [],
      order: { ids: many.map((item) => item.id), at: 1 },
    })!.tab;
    const order = ids(t);
    expect([order[0], order[1], order[200_000]]).toEqual([
      "top",
      "s0",
      "s199999",
    ]);
  });
});

describe("selection after undo or redo of a move", () => {
  const before = stroke("a", [0, 0, 0.5, 10, 0, 0.5]);
  const after = stroke("a", [5, 5, 0.5, 15, 5, 0.5]);
  const move = {
    id: "m",
    t: 0,
    kind: "move" as const,
    label: "Move",
    add: [after],
    del: [before],
  };
  const lasso = [
    [0, 0],
    [1, 1],
  ] as const;

  it.each([
    {
      name: "moved lasso follows",
      current: { selection: ["a"], lasso: [...lasso] },
      expected: {
        selection: ["a"],
        lasso: [
          [-5, -5],
          [-4, -4],
        ],
      },
    },
    {
      name: "no lasso clears",
      current: { selection: ["a"], lasso: null },
      expected: null,
    },
    {
      name: "another selection clears",
      current: { selection: ["b"], lasso: [...lasso] },
      expected: null,
    },
  ])("$name", ({ current, expected }) => {
    expect(selectionAfterStep(move, true, current)).toEqual(expected);
  });
});
