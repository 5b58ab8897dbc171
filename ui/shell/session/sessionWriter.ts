/**
 * Rewrites the session shortly after the store changes: 400 ms after the
 * last change, 1200 ms after an ink change, and at least every 1.5 s while
 * changes keep coming, so a key is on disk within about two seconds even in
 * a long burst of typing. After a save the write goes at once, so a crash
 * cannot bring back the text from before it. Writes run strictly one after
 * another and wait briefly for idle time so they do not compete with typing.
 */
import type { TabRecord } from "../documents/tabRecord";

export const SESSION_DELAY_MS = 400;
export const SESSION_INK_DELAY_MS = 1200;
export const SESSION_MAX_WAIT_MS = 1500;
/** A save holds session writes back at most this long, so a hung save cannot stop them. */
export const SAVE_HOLD_LIMIT_MS = 5000;
const IDLE_TIMEOUT_MS = 300;

export interface WriterState {
  readonly tabs: readonly TabRecord[];
}

export interface SessionWriterDeps<S extends WriterState, B> {
  getState(): S;
  subscribe(listener: (state: S, previous: S) => void): () => void;
  /** Commits the session-ink files of the given tabs. */
  keepInk(tabs: readonly TabRecord[]): Promise<void>;
  build(state: S): B;
  write(session: B): Promise<void>;
  /** Hears how each write ended: null when it succeeded, else its error. */
  outcome?(error: unknown): void;
  now?(): number;
}

export interface SessionWriter {
  /** Starts following the store; returns the function that stops it. */
  start(): () => void;
  /** One write now, after any queued ones and without idle waits; rejects when it fails. */
  flush(): Promise<void>;
  /** One write as soon as the queue allows, for a change that must not wait (a save). */
  soon(): void;
  /**
   * Holds new writes back while a file is saved: resolves, with the release,
   * once the writes already queued have ended, so the write that records the
   * save starts the moment it is released instead of behind a large one.
   */
  hold(): Promise<() => void>;
}

/** Whether any tab's ink revision differs, position by position. */
export function inkChanged(
  next: readonly TabRecord[],
  previous: readonly TabRecord[],
): boolean {
  if (next === previous) return false;
  const length = Math.max(next.length, previous.length);
  for (let i = 0; i < length; i++) {
    if ((next[i]?.inkRev ?? 0) !== (previous[i]?.inkRev ?? 0)) return true;
  }
  return false;
}

function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === "function")
      requestIdleCallback(() => resolve(), { timeout: IDLE_TIMEOUT_MS });
    else setTimeout(resolve, 0);
  });
}

export function createSessionWriter<S extends WriterState, B>(
  deps: SessionWriterDeps<S, B>,
): SessionWriter {
  const now = deps.now ?? (() => Date.now());
  let timer: ReturnType<typeof setTimeout> | undefined;
  let firstUnwritten: number | null = null;
  let chain: Promise<void> = Promise.resolve();
  let holds = 0;
  let heldBack = false;

  async function writeOnce(idle: boolean): Promise<void> {
    if (idle) await whenIdle();
    await deps.keepInk(deps.getState().tabs);
    try {
      await deps.write(deps.build(deps.getState()));
    } catch (error) {
      deps.outcome?.(error);
      throw error;
    }
    deps.outcome?.(null);
  }

  function enqueue(idle: boolean): Promise<void> {
    const run = chain.then(() => writeOnce(idle));
    chain = run.catch(() => undefined);
    return run;
  }

  function fire(idle: boolean) {
    clearTimeout(timer);
    timer = undefined;
    if (holds > 0) {
      heldBack = true;
      return;
    }
    firstUnwritten = null;
    enqueue(idle).catch((error: unknown) =>
      console.error("Failed to save session", error),
    );
  }

  function changed(state: S, previous: S) {
    const at = now();
    firstUnwritten ??= at;
    const wanted = inkChanged(state.tabs, previous.tabs)
      ? SESSION_INK_DELAY_MS
      : SESSION_DELAY_MS;
    const left = firstUnwritten + SESSION_MAX_WAIT_MS - at;
    clearTimeout(timer);
    timer = setTimeout(() => fire(true), Math.max(0, Math.min(wanted, left)));
  }

  return {
    start() {
      const stop = deps.subscribe(changed);
      return () => {
        stop();
        clearTimeout(timer);
        timer = undefined;
      };
    },
    flush() {
      clearTimeout(timer);
      timer = undefined;
      firstUnwritten = null;
      return enqueue(false);
    },
    soon() {
      fire(false);
    },
    hold() {
      holds += 1;
      let released = false;
      const release = () => {
        if (released) return;
        released = true;
        clearTimeout(limit);
        holds -= 1;
        if (holds === 0 && heldBack) {
          heldBack = false;
          fire(false);
        }
      };
      const limit = setTimeout(release, SAVE_HOLD_LIMIT_MS);
      return chain.then(() => release);
    },
  };
}
