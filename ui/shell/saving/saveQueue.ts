/**
 * The per-tab order of saves and renames. Each tab runs one operation at a
 * time; a new one waits for the previous one, but a hung write must not
 * block the tab forever, so the wait gives up after a limit and runs anyway.
 */

export const QUEUE_WAIT_LIMIT_MS = 30_000;

export interface SaveQueue {
  /** Runs `work` once the tab's previous operation ends, or after the wait limit. */
  run<T>(tabId: string, work: () => Promise<T>): Promise<T>;
  /** Whether the tab has an operation queued or running. */
  busy(tabId: string): boolean;
  /**
   * A manual save: while one is pending for the tab and the tab's text is
   * still what that save took (`key`), the pending one is returned; after an
   * edit one more save runs, so "saved" always means the newest text.
   * `start` may call `recapture` with the key of what it actually writes.
   */
  manual(
    tabId: string,
    key: string,
    start: (recapture: (key: string) => void) => Promise<void>,
  ): Promise<void>;
}

/** Settles after `previous`, or after `limit` ms, whichever comes first; never rejects. */
function waitAtMost(previous: Promise<unknown>, limit: number): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, limit);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    previous.then(done, done);
  });
}

export function createSaveQueue(limit = QUEUE_WAIT_LIMIT_MS): SaveQueue {
  const tails = new Map<string, Promise<void>>();
  const manuals = new Map<string, { key: string; promise: Promise<void> }>();

  function run<T>(tabId: string, work: () => Promise<T>): Promise<T> {
    const previous = tails.get(tabId);
    const result = previous
      ? waitAtMost(previous, limit).then(work)
      : Promise.resolve().then(work);
    const tail = result.then(
      () => undefined,
      () => undefined,
    );
    tails.set(tabId, tail);
    void tail.then(() => {
      if (tails.get(tabId) === tail) tails.delete(tabId);
    });
    return result;
  }

  function manual(
    tabId: string,
    key: string,
    start: (recapture: (key: string) => void) => Promise<void>,
  ): Promise<void> {
    const pending = manuals.get(tabId);
    if (pending && pending.key === key) return pending.promise;
    const entry = { key, promise: Promise.resolve() };
    entry.promise = start((captured) => {
      entry.key = captured;
    }).finally(() => {
      if (manuals.get(tabId) === entry) manuals.delete(tabId);
    });
    manuals.set(tabId, entry);
    return entry.promise;
  }

  return { run, busy: (tabId) => tails.has(tabId), manual };
}
