import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTab, type TabRecord } from "../documents/tabRecord";
import { noteWriteOutcome, useSessionNotices } from "./sessionNotices";
import {
  createSessionWriter,
  SESSION_DELAY_MS,
  SESSION_INK_DELAY_MS,
  SESSION_MAX_WAIT_MS,
  type WriterState,
} from "./sessionWriter";

let state: WriterState;
let listener: ((next: WriterState, previous: WriterState) => void) | null;
let writes: string[];
let write: (text: string) => Promise<void>;

function change(tabs: readonly TabRecord[]) {
  const previous = state;
  state = { tabs };
  listener?.(state, previous);
}

function writer() {
  return createSessionWriter<WriterState, string>({
    getState: () => state,
    subscribe: (next) => {
      listener = next;
      return () => (listener = null);
    },
    keepInk: async () => {},
    build: (current) => current.tabs.map((tab) => tab.content).join("|"),
    write: (text) => write(String(text)),
    outcome: noteWriteOutcome,
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  state = { tabs: [createTab({ content: "a" })] };
  writes = [];
  write = async (text) => void writes.push(text);
});
afterEach(() => vi.useRealTimers());

describe("session writer", () => {
  it.each([
    ["a text change", false, SESSION_DELAY_MS],
    ["an ink change", true, SESSION_INK_DELAY_MS],
  ])("writes once, %s later", async (_case, ink, delay) => {
    writer().start();
    const [tab] = state.tabs;
    change([{ ...tab!, content: "b", inkRev: ink ? 1 : 0 }]);
    await vi.advanceTimersByTimeAsync(delay - 1);
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.runAllTimersAsync();
    expect(writes).toEqual(["b"]);
  });

  it("writes at least every few seconds while changes keep coming", async () => {
    writer().start();
    for (let t = 0; t < SESSION_MAX_WAIT_MS + 1000; t += 100) {
      change([{ ...state.tabs[0]!, content: `v${t}` }]);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(writes.length).toBeGreaterThanOrEqual(1);
  });

  it("holds writes back during a save and writes at once when released", async () => {
    const held = writer();
    held.start();
    const release = await held.hold();
    change([{ ...state.tabs[0]!, content: "saved" }]);
    held.soon();
    await vi.advanceTimersByTimeAsync(SESSION_DELAY_MS * 2);
    expect(writes).toEqual([]);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toEqual(["saved"]);
  });

  it("keeps writing after a failed write, warning until one succeeds, and flushes after queued ones", async () => {
    const flushing = writer();
    flushing.start();
    write = async () => {
      throw new Error("disk full");
    };
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    change([{ ...state.tabs[0]!, content: "b" }]);
    await vi.runAllTimersAsync();
    expect(errors).toHaveBeenCalledWith(
      "Failed to save session",
      expect.any(Error),
    );
    await expect(flushing.flush()).rejects.toThrow("disk full");
    expect(useSessionNotices.getState().writeError).toBe("disk full");
    write = async (text) => void writes.push(text);
    change([{ ...state.tabs[0]!, content: "c" }]);
    await flushing.flush();
    expect(writes).toEqual(["c"]);
    expect(useSessionNotices.getState().writeError).toBeNull();
    errors.mockRestore();
  });
});
