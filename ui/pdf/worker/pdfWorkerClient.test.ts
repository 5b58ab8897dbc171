import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readInWorker, WORKER_IDLE_MS } from "./pdfWorkerClient";

/** A worker that answers each read when told to, and counts how often it was started and ended. */
class FakeWorker {
  static started = 0;
  static ended = 0;
  static last: FakeWorker | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: unknown = null;
  readonly asked: { id: number; bytes: Uint8Array }[] = [];
  constructor() {
    FakeWorker.started++;
    FakeWorker.last = this;
  }
  postMessage(request: { id: number; bytes: Uint8Array }) {
    this.asked.push(request);
  }
  answerAll() {
    for (const { id, bytes } of this.asked.splice(0))
      this.onmessage?.({
        data: { id, ok: true, bytes, read: { kind: "encrypted" } },
      });
  }
  terminate() {
    FakeWorker.ended++;
  }
}

describe("the PDF worker's life", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal("Worker", FakeWorker);
    FakeWorker.started = 0;
    FakeWorker.ended = 0;
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("ends only after a quiet spell with nothing pending, and starts again when asked", async () => {
    const first = readInWorker(new Uint8Array([1]));
    const second = readInWorker(new Uint8Array([2]));
    expect(FakeWorker.started).toBe(1);
    // A slow request keeps the worker however long it takes.
    vi.advanceTimersByTime(WORKER_IDLE_MS * 3);
    expect(FakeWorker.ended).toBe(0);
    FakeWorker.last!.answerAll();
    await Promise.all([first, second]);

    vi.advanceTimersByTime(WORKER_IDLE_MS - 1);
    const third = readInWorker(new Uint8Array([3]));
    vi.advanceTimersByTime(WORKER_IDLE_MS);
    expect(FakeWorker.ended).toBe(0);
    FakeWorker.last!.answerAll();
    await third;

    vi.advanceTimersByTime(WORKER_IDLE_MS);
    expect(FakeWorker.ended).toBe(1);
    const fourth = readInWorker(new Uint8Array([4]));
    expect(FakeWorker.started).toBe(2);
    FakeWorker.last!.answerAll();
    expect((await fourth).bytes).toEqual(new Uint8Array([4]));
  });
});
