import { describe, expect, it } from "vitest";
import { itemsAt } from "../../ink/model";
import { stroke } from "../../ink/testItems";
import { createInkActions } from "./inkActions";
import { createTab, type TabRecord } from "./tabRecord";

/** A tiny store holding tabs, as the document store does. */
function harness(tabs: TabRecord[]) {
  let state = { tabs: tabs as readonly TabRecord[] };
  const actions = createInkActions(
    () => state,
    (patch) => (state = { ...state, ...patch }),
  );
  const tab = () => state.tabs[0]!;
  const visible = () => [...itemsAt(tab().ink ?? null).keys()];
  return { actions, tab, visible };
}

const canvasTab = () =>
  createTab({ format: "canvas", canvas: { bg: "letter", pages: 1 } });

describe("ink store actions", () => {
  it("commit, undo, redo and jump replace the tab and count revisions", () => {
    const { actions, tab, visible } = harness([canvasTab()]);
    const id = tab().id;
    const add = (itemId: string) =>
      actions.inkCommit(id, {
        kind: "add",
        label: "Pen",
        add: [stroke(itemId)],
        del: [],
      });

    expect(add("a")).toBe(true);
    expect(add("b")).toBe(true);
    expect(visible()).toEqual(["a", "b"]);
    expect(tab().inkRev).toBe(2);

    expect(actions.inkUndo(id)).toBe(true);
    expect(visible()).toEqual(["a"]);
    expect(actions.inkRedo(id)).toBe(true);
    expect(actions.inkRedo(id)).toBe(false);
    expect(actions.inkJump(id, 0)).toBe(true);
    expect(visible()).toEqual([]);
    expect(actions.inkUndo(id)).toBe(false);
    expect(tab().inkRev).toBe(5);

    // A new action after undoing keeps the displaced tail as a branch.
    expect(actions.inkJump(id, 1)).toBe(true);
    expect(add("c")).toBe(true);
    expect(visible()).toEqual(["a", "c"]);
    expect(actions.inkUndo(id)).toBe(true);
    expect(visible()).toEqual(["a"]);
    expect(actions.inkRedo(id)).toBe(true);
    expect(visible()).toEqual(["a", "b"]);
  });

  it("adds pages with an action and takes them back on undo", () => {
    const { actions, tab } = harness([canvasTab()]);
    const id = tab().id;
    actions.inkCommit(id, {
      kind: "add",
      label: "Add page",
      add: [],
      del: [],
      pagesDelta: 2,
    });
    expect(tab().canvas?.pages).toBe(3);
    actions.inkUndo(id);
    expect(tab().canvas?.pages).toBe(1);
  });

  it("merges quick item updates and restacks", () => {
    const { actions, tab, visible } = harness([canvasTab()]);
    const id = tab().id;
    for (const itemId of ["a", "b", "c"]) {
      actions.inkCommit(id, {
        kind: "add",
        label: "Pen",
        add: [stroke(itemId)],
        del: [],
      });
    }
    const nudge = {
      ids: ["a"],
      change: (item: ReturnType<typeof stroke>) => item,
      label: "Move",
      key: "nudge",
    };
    expect(actions.inkUpdateItems(id, nudge)).toBe(true);
    expect(actions.inkUpdateItems(id, nudge)).toBe(true);
    expect(tab().ink?.actions.length).toBe(4);

    expect(actions.inkRestack(id, ["a"], "front")).toBe(true);
    expect(visible()).toEqual(["b", "c", "a"]);
    expect(actions.inkRestack(id, ["a"], "front")).toBe(false);
  });

  it("ignores empty changes and unknown tabs", () => {
    const { actions, tab } = harness([canvasTab()]);
    expect(
      actions.inkCommit(tab().id, {
        kind: "add",
        label: "Pen",
        add: [],
        del: [],
      }),
    ).toBe(false);
    expect(actions.inkUndo("no-such-tab")).toBe(false);
    expect(tab().inkRev).toBe(0);
  });
});
