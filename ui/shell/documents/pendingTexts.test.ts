import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useDocumentStore } from "../store";
import {
  dropText,
  flushTexts,
  MAX_WAIT_MS,
  PAUSE_MS,
  queueText,
} from "./pendingTexts";

describe("pending editor texts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    flushTexts();
    vi.useRealTimers();
  });

  it("delivers at once when asked, else once typing pauses, reading only the newest text", () => {
    const delivered: string[] = [];
    const read = vi.fn((text: string) => text);
    const type = (text: string, now = false) =>
      queueText(
        "a",
        () => read(text),
        (t) => delivered.push(t),
        now,
      );

    type("h", true);
    expect(delivered).toEqual(["h"]);
    type("he");
    type("hel");
    vi.advanceTimersByTime(PAUSE_MS - 1);
    expect(delivered).toEqual(["h"]);
    vi.advanceTimersByTime(1);
    expect(delivered).toEqual(["h", "hel"]);
    expect(read).toHaveBeenCalledTimes(2);
  });

  it("delivers during a burst that never pauses, at the longest wait", () => {
    const delivered: string[] = [];
    let n = 0;
    const step = PAUSE_MS / 3;
    for (let t = 0; t <= MAX_WAIT_MS; t += step) {
      const text = String(++n);
      queueText(
        "a",
        () => text,
        (x) => delivered.push(x),
        false,
      );
      vi.advanceTimersByTime(step);
    }
    expect(delivered.length).toBe(1);
  });

  it("flushes one tab or all, and forgets a dropped text", () => {
    const delivered: string[] = [];
    queueText(
      "a",
      () => "A",
      (t) => delivered.push(t),
      false,
    );
    queueText(
      "b",
      () => "B",
      (t) => delivered.push(t),
      false,
    );
    queueText(
      "c",
      () => "C",
      (t) => delivered.push(t),
      false,
    );
    flushTexts("b");
    expect(delivered).toEqual(["B"]);
    dropText("c");
    flushTexts();
    vi.runAllTimers();
    expect(delivered).toEqual(["B", "A"]);
  });

  it("reaches the record before any store action reads it", () => {
    const store = useDocumentStore.getState();
    store.newTab("md");
    const id = useDocumentStore.getState().activeId!;
    queueText(
      id,
      () => "typed",
      (text) => useDocumentStore.getState().updateContent(id, text),
      false,
    );
    expect(
      useDocumentStore.getState().tabs.find((t) => t.id === id)?.content,
    ).toBe("");
    useDocumentStore.getState().attemptCloseTab(id);
    expect(useDocumentStore.getState().confirmCloseId).toBe(id);
  });
});
