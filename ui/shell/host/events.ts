/**
 * Host events. The desktop program pushes them into the page through
 * `window.__quilloryEvent`; under the test server the page polls for them.
 * Either way the host only sends an event to pages that told it they listen,
 * and holds it until then. A page tells the host when it loads, before it
 * registers anything, so what an earlier page of the same window listened to
 * is forgotten; an event that still slips in before its handler is
 * registered is kept for that handler a short while.
 */
import { connection, invoke } from "./transport";

export interface DroppedFiles {
  readonly paths: string[];
  /** Drop position in physical pixels. */
  readonly x: number;
  readonly y: number;
}

/** The events the host sends, by name, with their payloads. */
export interface HostEvents {
  /** A later launch named this file; sent to every window. */
  "quillory:open-file": string;
  /** A tab was dropped onto this window; `x` in logical pixels. */
  "quillory:adopt-tab": { readonly tab: unknown; readonly x: number };
  /** The user asked to close this window; answer with `destroyWindow`. */
  "quillory:close-requested": null;
  "quillory:resized": { readonly width: number; readonly height: number };
  "quillory:theme-changed": "light" | "dark";
  "quillory:drag-drop": DroppedFiles;
}

export type HostEventName = keyof HostEvents;

interface PolledEvent {
  readonly event: string;
  readonly payload: unknown;
}

declare global {
  interface Window {
    /** `parcel`: the id under which the host keeps a payload too large for a script. */
    __quilloryEvent?: (
      event: string,
      payload: unknown,
      parcel?: string,
    ) => void;
  }
}

type Handler = (payload: unknown) => void;

interface UnheardEvent extends PolledEvent {
  readonly at: number;
}

const POLL_INTERVAL_MS = 200;
/** How long and how many events without a handler are kept for one that is about to register. */
const UNHEARD_MS = 10_000;
const UNHEARD_LIMIT = 64;

const handlers = new Map<string, Set<Handler>>();
let unheard: UnheardEvent[] = [];
// The load report, then listen and unlisten calls, go out one after another
// so that the host sees them in the order the page made them.
let registrations: Promise<void> = Promise.resolve()
  .then(() => invoke<null>("page_loaded"))
  .then(
    () => undefined,
    (reason: unknown) => console.error("Failed to report page load", reason),
  );
let pollTimer: ReturnType<typeof setTimeout> | null = null;

function tellHost(command: "event_listen" | "event_unlisten", event: string) {
  registrations = registrations
    .then(() => invoke<null>(command, { event }))
    .then(
      () => undefined,
      (reason: unknown) =>
        console.error("Failed to register event listener", event, reason),
    );
}

function fresh(entry: UnheardEvent, now: number) {
  return now - entry.at < UNHEARD_MS;
}

function hold(event: string, payload: unknown) {
  const now = Date.now();
  unheard = unheard.filter((entry) => fresh(entry, now));
  if (unheard.length >= UNHEARD_LIMIT) unheard.shift();
  unheard.push({ event, payload, at: now });
}

/** Hands what waited for `event` to its handlers, in the order it came. */
function replayUnheard(event: string) {
  const now = Date.now();
  const due = unheard.filter(
    (entry) => entry.event === event && fresh(entry, now),
  );
  if (due.length === 0) return;
  unheard = unheard.filter(
    (entry) => entry.event !== event && fresh(entry, now),
  );
  for (const entry of due) dispatch(entry.event, entry.payload);
}

function dispatch(event: string, payload: unknown) {
  const entries = handlers.get(event);
  if (!entries) return hold(event, payload);
  for (const handler of [...entries]) {
    try {
      handler(payload);
    } catch (error) {
      console.error("Event handler failed", event, error);
    }
  }
}

async function poll() {
  try {
    await registrations;
    const batch = await invoke<PolledEvent[]>("event_poll");
    for (const { event, payload } of batch) dispatch(event, payload);
  } catch (reason) {
    console.error("Event poll failed", reason);
  } finally {
    pollTimer = null;
    schedulePoll();
  }
}

function schedulePoll() {
  if (connection.mode !== "http" || handlers.size === 0 || pollTimer !== null)
    return;
  pollTimer = setTimeout(() => void poll(), POLL_INTERVAL_MS);
}

function subscribe(event: string, handler: Handler): () => void {
  // A fresh function per call, so that one handler subscribed twice needs
  // two unsubscribes.
  const entry: Handler = (payload) => handler(payload);
  let entries = handlers.get(event);
  if (!entries) {
    entries = new Set();
    handlers.set(event, entries);
    tellHost("event_listen", event);
    // After the caller has finished registering, as a pushed event would come.
    queueMicrotask(() => replayUnheard(event));
  }
  entries.add(entry);
  schedulePoll();
  return () => {
    if (!entries.delete(entry) || entries.size > 0) return;
    handlers.delete(event);
    tellHost("event_unlisten", event);
  };
}

/** Listens to an event sent to any window; returns the unsubscribe function. */
export function listen<E extends HostEventName>(
  event: E,
  handler: (payload: HostEvents[E]) => void,
): () => void {
  return subscribe(event, handler as Handler);
}

/**
 * Listens to an event addressed to this window. The host routes every event
 * to the windows it is meant for, so this shares `listen`'s registry; the
 * name states the scope at the call site.
 */
export function listenWindow<E extends HostEventName>(
  event: E,
  handler: (payload: HostEvents[E]) => void,
): () => void {
  return subscribe(event, handler as Handler);
}

/** Resolves once the host knows of every listener registered so far. */
export function listenersRegistered(): Promise<void> {
  return registrations;
}

/** Sends an event to the window labelled `target`, or to every window. */
export function emit(
  event: string,
  payload: unknown,
  target?: string,
): Promise<null> {
  return invoke("event_emit", { event, payload, target });
}

// Events are handled in the order they came, a parcel's once it has arrived.
const settled: Promise<void> = Promise.resolve();
let arrivals = settled;

/** Hands a pushed event to its handlers, fetching a parcelled payload first. */
export function receive(event: string, payload: unknown, parcel?: string) {
  if (parcel === undefined && arrivals === settled)
    return dispatch(event, payload);
  const arrived =
    parcel === undefined
      ? Promise.resolve(payload)
      : invoke<string>("take_event_payload", { id: parcel }).then(
          (text) => JSON.parse(text) as unknown,
        );
  const turn = arrivals
    .then(() => arrived)
    .then(
      (value) => dispatch(event, value),
      (reason: unknown) => console.error("Event payload lost", event, reason),
    );
  arrivals = turn;
  void turn.then(() => {
    if (arrivals === turn) arrivals = settled;
  });
}

window.__quilloryEvent = receive;
