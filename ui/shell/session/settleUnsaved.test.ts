import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { createTab, isDirty, type TabRecord } from "../documents/tabRecord";
import { settleUnsavedTabs } from "./settleUnsaved";
import { windowTabsText } from "./windowTabs";
import { tabFromPayload } from "../tabs/tabPayload";

type Answer = "save" | "discard" | "cancel";

/** A window's tabs with the close confirmation answered by `answers`, in turn. */
function windowWith(tabs: TabRecord[], answers: Answer[]) {
  const asked: string[] = [];
  const store = createStore<{
    tabs: readonly TabRecord[];
    confirmCloseId: string | null;
    setActive(id: string): void;
    attemptCloseTab(id: string): void;
  }>()((set, get) => ({
    tabs,
    confirmCloseId: null,
    setActive() {},
    attemptCloseTab(id) {
      asked.push(get().tabs.find((tab) => tab.id === id)?.title ?? id);
      set({ confirmCloseId: id });
      const answer = answers.shift();
      queueMicrotask(() => {
        const rest = get().tabs.filter((tab) => tab.id !== id);
        const saved = get().tabs.map((tab) =>
          tab.id === id ? { ...tab, savedContent: tab.content } : tab,
        );
        if (answer === "discard") set({ tabs: rest, confirmCloseId: null });
        else if (answer === "save")
          set({
            tabs: saved.filter((tab) => tab.id !== id),
            confirmCloseId: null,
          });
        else set({ confirmCloseId: null });
      });
    },
  }));
  return { store, asked };
}

const dirty = (title: string) =>
  createTab({ title, content: "x", savedContent: "" });

describe("closing a window that keeps no session", () => {
  it.each([
    ["every answer closes", ["save", "discard"], true, ["a", "b"]],
    [
      "cancel keeps the window and asks no more",
      ["discard", "cancel"],
      false,
      ["a", "b"],
    ],
    ["cancel at once", ["cancel"], false, ["a"]],
  ] as const)("%s", async (_name, answers, closes, asked) => {
    const window = windowWith(
      [dirty("a"), createTab({ title: "clean" }), dirty("b"), dirty("c")],
      [...answers],
    );
    if (closes)
      window.store.setState({ tabs: window.store.getState().tabs.slice(0, 3) });
    expect(await settleUnsavedTabs(window.store)).toBe(closes);
    expect(window.asked).toEqual(asked);
  });
});

describe("the kept tabs of a window", () => {
  it("holds the dirty tabs only, readable as tabs again with their texts", () => {
    const kept = JSON.parse(
      windowTabsText([
        createTab({ title: "clean.md", path: "/n/clean.md", content: "same" }),
        createTab({
          title: "a.md",
          path: "/n/a.md",
          content: "new",
          savedContent: "old",
        }),
        createTab({ title: "Untitled-2", content: "draft", savedContent: "" }),
      ]),
    ) as unknown[];
    const tabs = kept.map(tabFromPayload);
    expect(
      tabs.map((tab) => [tab?.title, tab?.content, tab?.savedContent]),
    ).toEqual([
      ["a.md", "new", "old"],
      ["Untitled-2", "draft", ""],
    ]);
    expect(tabs.every((tab) => tab !== null && isDirty(tab))).toBe(true);
  });
});
