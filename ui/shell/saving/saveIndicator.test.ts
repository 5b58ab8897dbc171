import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { withSaveIndicator, type IndicatorStore } from "./saveIndicator";

let state: {
  savingTabs: Readonly<Record<string, boolean>>;
  savedTabs: Readonly<Record<string, "show" | "hide">>;
};
const store: IndicatorStore = {
  get: () => state,
  set: (patch) => {
    state = { ...state, ...patch };
  },
};

/** Resolves `ok` after `ms` of (fake) time. */
const work = (ms: number, ok: boolean) => () =>
  new Promise<boolean>((resolve) => setTimeout(() => resolve(ok), ms));

beforeEach(() => {
  vi.useFakeTimers();
  state = { savingTabs: {}, savedTabs: {} };
});
afterEach(() => vi.useRealTimers());

describe("save indicator", () => {
  it("shows a manual save at once, then the badge for 1800 ms", async () => {
    const done = withSaveIndicator(store, "a", true, work(100, true));
    expect(state.savingTabs).toEqual({ a: true });
    await vi.advanceTimersByTimeAsync(200);
    await done;
    expect(state).toEqual({
      savingTabs: { a: false },
      savedTabs: { a: "show" },
    });
    await vi.advanceTimersByTimeAsync(450);
    expect(state.savingTabs).toEqual({});
    await vi.advanceTimersByTimeAsync(1800 - 450);
    expect(state.savedTabs).toEqual({ a: "hide" });
    await vi.advanceTimersByTimeAsync(150);
    expect(state.savedTabs).toEqual({});
  });

  it.each([
    ["a quick autosave shows nothing", false, 100, true, {}, {}],
    [
      "a slow autosave shows the bar and the badge",
      false,
      300,
      true,
      { a: false },
      { a: "show" },
    ],
    ["a failed save drops the bar without a badge", true, 100, false, {}, {}],
  ])("%s", async (_case, manual, ms, ok, saving, saved) => {
    const done = withSaveIndicator(store, "a", manual, work(ms, ok));
    await vi.advanceTimersByTimeAsync(ms + 60);
    await done;
    expect(state).toEqual({ savingTabs: saving, savedTabs: saved });
  });
});
