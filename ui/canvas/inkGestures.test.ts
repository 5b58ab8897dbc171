import { describe, expect, it } from "vitest";
import type { InkChange } from "../ink/history";
import { stroke } from "../ink/testItems";
import { DEFAULT_TOOL_PREFS, type ToolPrefs } from "../ink/toolPrefs";
import type { InkItem } from "../ink/types";
import { InkGestures, type InkPointer } from "./inkGestures";
import type { InkTool } from "./toolState";

/** A layer at zoom 1 whose canvas units equal client pixels. */
function layer(
  items: InkItem[],
  tool: InkTool,
  prefs: Partial<ToolPrefs> = {},
) {
  const commits: InkChange[] = [];
  const state = {
    items,
    selection: [] as readonly string[],
    pans: [] as number[][],
  };
  const gestures = new InkGestures({
    tabId: "t",
    toDoc: (x, y) => [x, y],
    zoom: () => 1,
    items: () => state.items,
    tool: () => tool,
    prefs: () => ({ ...DEFAULT_TOOL_PREFS, ...prefs }),
    pageAt: () => null,
    commit: (change) => {
      commits.push(change);
      gestures.inkChanged();
    },
    preview: () => {},
    pan: (dx, dy) => state.pans.push([dx, dy]),
    select: (ids) => (state.selection = ids),
    selection: () => state.selection,
    erasing: () => {},
  });
  return { gestures, commits, state };
}

let clock = 0;
const at = (
  x: number,
  y: number,
  fields: Partial<InkPointer> = {},
): InkPointer => ({
  pointerId: 1,
  pointerType: "mouse",
  button: 0,
  buttons: 1,
  clientX: x,
  clientY: y,
  pressure: 0.5,
  timeStamp: (clock += 8),
  shiftKey: false,
  ctrlKey: false,
  ...fields,
});

const line = () => stroke("s", [0, 0, 0.5, 50, 0, 0.5, 100, 0, 0.5]);

describe("ink gestures", () => {
  it("commits a tap as a two-point dot labelled as the tool's stroke", () => {
    const { gestures, commits } = layer([], "highlighter");
    gestures.down(at(10, 10));
    gestures.up(at(10, 10, { buttons: 0 }));
    expect(commits).toHaveLength(1);
    expect(commits[0]).toMatchObject({
      kind: "add",
      label: "Highlighter stroke",
    });
    expect(commits[0]!.add[0]!.pts).toEqual([10, 10, 0.5, 10.01, 10, 0.5]);
  });

  it("takes raw updates into the stroke once, and only while the button is down", () => {
    const { gestures, commits } = layer([], "pen");
    gestures.down(at(0, 0));
    const early = at(10, 0);
    gestures.raw(early);
    gestures.raw(at(20, 0, { buttons: 0 }));
    // The move that follows carries the raw sample again among its coalesced ones.
    const late = at(30, 0);
    gestures.move({ ...late, getCoalescedEvents: () => [early, late] });
    gestures.up(at(30, 0, { buttons: 0 }));
    const xs = commits[0]!.add[0]!.pts.filter((_, i) => i % 3 === 0);
    expect(xs).toEqual([0, 10, 30]);
  });

  it("cancels an erase when the tab's ink changes under it, so release commits nothing", () => {
    const { gestures, commits, state } = layer([line()], "eraser");
    gestures.down(at(50, 0));
    // Ctrl+Z mid-erase: the stroke is undone elsewhere.
    state.items = [];
    gestures.inkChanged();
    gestures.move(at(100, 0));
    gestures.up(at(100, 0, { buttons: 0 }));
    expect(commits).toEqual([]);
    expect(gestures.active).toBeNull();
  });

  it.each([
    ["the mouse's right button", { button: 2, buttons: 2 }],
    ["the pen's eraser end", { pointerType: "pen", button: 5, buttons: 32 }],
  ])("erases with %s whatever the tool", (_, fields) => {
    const { gestures, commits } = layer([line()], "pen");
    gestures.down(at(50, 0, fields));
    gestures.up(at(50, 0, { ...fields, buttons: 0 }));
    expect(commits).toMatchObject([
      { kind: "erase", label: "Erase", del: [{ id: "s" }] },
    ]);
  });

  it("turns a pen's barrel press into a temporary eraser once it moves 5 pixels", () => {
    const { gestures, commits } = layer([line()], "pen");
    gestures.down(at(0, 30, { pointerType: "pen", buttons: 3 }));
    gestures.move(at(2, 30, { pointerType: "pen", buttons: 3, pressure: 0 }));
    expect(gestures.active).toBe("barrel");
    gestures.move(at(50, 2, { pointerType: "pen", buttons: 3, pressure: 0 }));
    gestures.up(at(50, 2, { pointerType: "pen", buttons: 0 }));
    expect(commits).toMatchObject([{ kind: "erase" }]);
  });

  it("starts nothing for a hovering pen", () => {
    const { gestures } = layer([], "pen");
    gestures.down(at(0, 0, { pointerType: "pen", buttons: 0, pressure: 0 }));
    expect(gestures.active).toBeNull();
  });

  it("commits a dragged shape, drops one of 3 units or less, and squares it with Shift", () => {
    const { gestures, commits } = layer([], "rect");
    gestures.down(at(0, 0));
    gestures.move(at(2, 2));
    gestures.move(at(40, 10, { shiftKey: true }));
    gestures.up(at(40, 10, { buttons: 0, shiftKey: true }));
    expect(commits).toMatchObject([{ kind: "shape", label: "Rectangle" }]);
    expect(commits[0]!.add[0]!.pts).toEqual([0, 0, 0.5, 40, 40, 0.5]);
    gestures.down(at(100, 100));
    gestures.move(at(102, 100));
    gestures.move(at(106, 100));
    // Moved 6 pixels but back to within 3 units of the start.
    gestures.move(at(102, 101));
    gestures.up(at(102, 101, { buttons: 0 }));
    expect(commits).toHaveLength(1);
  });

  it("keeps a clicked shape following the pointer until the next click, which selects it", () => {
    const { gestures, commits, state } = layer([], "arrow");
    gestures.down(at(0, 0));
    gestures.up(at(0, 0, { buttons: 0 }));
    expect(gestures.clickClick).toBe(true);
    gestures.move(at(30, 29, { buttons: 0, pointerId: 2, shiftKey: true }));
    gestures.down(at(30, 29, { pointerId: 2, shiftKey: true }));
    expect(commits).toMatchObject([{ kind: "shape", label: "Arrow" }]);
    const [, , , x2, y2] = commits[0]!.add[0]!.pts;
    expect(x2).toBeCloseTo(y2!, 9);
    expect(state.selection).toEqual([commits[0]!.add[0]!.id]);
  });

  it("lets only the pointer that started a gesture move or end it, and pans with the middle button", () => {
    const { gestures, commits, state } = layer([], "pen");
    gestures.down(at(0, 0));
    gestures.down(at(5, 5, { pointerId: 7 }));
    gestures.up(at(5, 5, { pointerId: 7, buttons: 0 }));
    expect(commits).toEqual([]);
    gestures.up(at(0, 0, { buttons: 0 }));
    gestures.down(at(0, 0, { button: 1, buttons: 4 }));
    gestures.move(at(10, -5, { buttons: 4 }));
    gestures.up(at(10, -5, { buttons: 0 }));
    expect(state.pans).toEqual([[10, -5]]);
    expect(commits).toHaveLength(1);
  });
});
