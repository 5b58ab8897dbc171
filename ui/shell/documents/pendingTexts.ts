/**
 * Editor texts on their way to the tab records. A small document reaches its
 * record on every change; a large one once typing pauses (and at least every
 * five seconds while it does not), so a keystroke never pays for copying
 * the whole text. Everything that reads records for keeps (store actions,
 * the session writer, closing a window) flushes first, so a record read
 * there always holds the text on screen.
 */
import { SESSION_MAX_WAIT_MS } from "../session/sessionWriter";

/** Documents up to this many characters are delivered on every change. */
export const IMMEDIATE_LIMIT = 100_000;
export const PAUSE_MS = 300;
/** As long as the session writer lets a burst of changes go unwritten. */
export const MAX_WAIT_MS = SESSION_MAX_WAIT_MS;

interface Pending {
  read: () => string;
  readonly deliver: (text: string) => void;
  timer: ReturnType<typeof setTimeout>;
  readonly since: number;
}

const pending = new Map<string, Pending>();

function deliver(id: string): void {
  const entry = pending.get(id);
  if (!entry) return;
  clearTimeout(entry.timer);
  pending.delete(id);
  entry.deliver(entry.read());
}

/**
 * Reports a change of tab `id`'s editor: `read` returns its whole text,
 * `deliver` hands it to the record. `now` says the record must hear of it
 * at once (a small document, or a record that still looks saved).
 */
export function queueText(
  id: string,
  read: () => string,
  deliverText: (text: string) => void,
  now: boolean,
): void {
  const previous = pending.get(id);
  if (now) {
    if (previous) clearTimeout(previous.timer);
    pending.delete(id);
    deliverText(read());
    return;
  }
  const since = previous?.since ?? Date.now();
  if (previous) clearTimeout(previous.timer);
  const wait = Math.max(
    0,
    Math.min(PAUSE_MS, since + MAX_WAIT_MS - Date.now()),
  );
  pending.set(id, {
    read,
    deliver: deliverText,
    since,
    timer: setTimeout(() => deliver(id), wait),
  });
}

/** Delivers the waiting text of `id`, or of every tab when no id is given. */
export function flushTexts(id?: string): void {
  if (pending.size === 0) return;
  if (id !== undefined) deliver(id);
  else for (const waiting of [...pending.keys()]) deliver(waiting);
}

/** Forgets a waiting text (its editor's document was replaced from outside). */
export function dropText(id: string): void {
  const entry = pending.get(id);
  if (entry) clearTimeout(entry.timer);
  pending.delete(id);
}
