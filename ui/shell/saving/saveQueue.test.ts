import { afterEach, describe, expect, it, vi } from "vitest";
import { createSaveQueue, QUEUE_WAIT_LIMIT_MS } from "./saveQueue";

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

afterEach(() => vi.useRealTimers());

describe("save queue", () => {
  it("runs a tab's operations one after another, other tabs alongside, a failure not blocking", async () => {
    const queue = createSaveQueue();
    const log: string[] = [];
    const first = deferred();
    const a1 = queue.run("a", async () => {
      log.push("a1 start");
      await first.promise;
      log.push("a1 end");
    });
    const a2 = queue.run("a", async () => void log.push("a2"));
    const b1 = queue.run("b", async () => void log.push("b1"));
    await b1;
    expect(log).toEqual(["a1 start", "b1"]);
    expect(queue.busy("a")).toBe(true);
    first.reject(new Error("disk full"));
    await expect(a1).rejects.toThrow("disk full");
    await a2;
    expect(log).toEqual(["a1 start", "b1", "a2"]);
    await Promise.resolve();
    expect(queue.busy("a")).toBe(false);
  });

  it("stops waiting for a hung operation after the limit", async () => {
    vi.useFakeTimers();
    const queue = createSaveQueue();
    void queue.run("a", () => new Promise<void>(() => {}));
    const next = vi.fn(async () => "ran");
    const result = queue.run("a", next);
    await vi.advanceTimersByTimeAsync(QUEUE_WAIT_LIMIT_MS - 1);
    expect(next).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).resolves.toBe("ran");
  });

  it("joins a manual save with unchanged text and runs one more after an edit", async () => {
    const queue = createSaveQueue();
    const gate = deferred();
    const starts: string[] = [];
    const save = (key: string) =>
      queue.manual("a", key, async (recapture) => {
        starts.push(key);
        recapture(key);
        await gate.promise;
      });
    const first = save("v1");
    const again = save("v1");
    const edited = save("v2");
    expect(again).toBe(first);
    expect(edited).not.toBe(first);
    expect(starts).toEqual(["v1", "v2"]);
    gate.resolve();
    await Promise.all([first, edited]);
    // Once settled, the same text saves again.
    void save("v2");
    expect(starts).toEqual(["v1", "v2", "v2"]);
  });
});
