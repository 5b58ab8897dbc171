/**
 * Host events. The desktop program pushes them into the page through
 * `window.__quilloryEvent`; under the test server the page polls for them.
 * Either way the host only sends an event to pages that told it they listen,
 * and holds it until then.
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
    __quilloryEvent?: (event: string, payload: unknown) => void;
  }
}

type Handler = (payload: unknown) => void;

const POLL_INTERVAL_MS = 200;

const handlers = new Map<string, Set<Handler>>();
// Listen and unlisten calls go out one after another so that the host sees
// them in the order the page made them.
let registrations: Promise<void> = Promise.resolve();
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

function dispatch(event: string, payload: unknown) {
  for (const handler of [...(handlers.get(event) ?? [])]) {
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

/** Sends an event to the window labelled `target`, or to every window. */
export function emit(
  event: string,
  payload: unknown,
  target?: string,
): Promise<null> {
  return invoke("event_emit", { event, payload, target });
}

window.__quilloryEvent = dispatch;
