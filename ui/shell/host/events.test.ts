import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type * as Events from "./events";

const host = vi.hoisted(() => ({
  connection: { mode: "http", label: "main", token: "t" },
  invoke: vi.fn<(command: string, args?: object) => Promise<unknown>>(),
}));
vi.mock("./transport", () => host);

let events: typeof Events;
let queued: { event: string; payload: unknown }[];
let pollFailure: string | null;

beforeEach(async () => {
  queued = [];
  pollFailure = null;
  host.invoke.mockReset().mockImplementation(async (command) => {
    if (command !== "event_poll") return null;
    if (pollFailure !== null) throw pollFailure;
    const batch = queued;
    queued = [];
    return batch;
  });
  vi.useFakeTimers();
  vi.resetModules();
  events = await import("./events");
});

afterEach(() => vi.useRealTimers());

function registrations() {
  return host.invoke.mock.calls.filter(([command]) => command !== "event_poll");
}

describe("host events", () => {
  it("reports the page load, then the first listener of an event and the end of the last", async () => {
    const stopA = events.listen("quillory:open-file", () => {});
    const stopB = events.listen("quillory:open-file", () => {});
    const stopOther = events.listenWindow("quillory:resized", () => {});
    stopA();
    stopA();
    await vi.advanceTimersByTimeAsync(0);
    expect(registrations()).toEqual([
      ["page_loaded"],
      ["event_listen", { event: "quillory:open-file" }],
      ["event_listen", { event: "quillory:resized" }],
    ]);

    stopB();
    stopOther();
    await vi.advanceTimersByTimeAsync(0);
    expect(registrations().slice(3)).toEqual([
      ["event_unlisten", { event: "quillory:open-file" }],
      ["event_unlisten", { event: "quillory:resized" }],
    ]);
  });

  it("delivers pushed events to the handlers of that name, past a failing one", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const opened: string[] = [];
    events.listen("quillory:open-file", () => {
      throw new Error("boom");
    });
    events.listen("quillory:open-file", (path) => opened.push(path));
    events.listen("quillory:theme-changed", () => opened.push("wrong event"));

    window.__quilloryEvent?.("quillory:open-file", "/notes/a.md");
    expect(opened).toEqual(["/notes/a.md"]);
    expect(errors).toHaveBeenCalledWith(
      "Event handler failed",
      "quillory:open-file",
      expect.any(Error),
    );
  });

  it("resolves listenersRegistered once the host has every registration made so far", async () => {
    let release = () => {};
    host.invoke.mockImplementation(async (command) => {
      if (command === "event_listen")
        await new Promise<void>((resolve) => (release = resolve));
      return null;
    });
    events.listen("quillory:open-file", () => {});
    let registered = false;
    void events.listenersRegistered().then(() => (registered = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(registered).toBe(false);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(registered).toBe(true);
  });

  it("keeps events that come before their handler for a handler that registers soon", async () => {
    const opened: string[] = [];
    window.__quilloryEvent?.("quillory:open-file", "/stale.md");
    await vi.advanceTimersByTimeAsync(10_000);
    window.__quilloryEvent?.("quillory:open-file", "/a.md");
    window.__quilloryEvent?.("quillory:resized", { width: 1, height: 1 });
    window.__quilloryEvent?.("quillory:open-file", "/b.md");
    events.listen("quillory:open-file", (path) => opened.push(path));
    expect(opened).toEqual([]);
    await vi.advanceTimersByTimeAsync(0);
    expect(opened).toEqual(["/a.md", "/b.md"]);

    // Handed over once: a second listener gets only what comes next.
    const again: string[] = [];
    events.listen("quillory:open-file", (path) => again.push(path));
    await vi.advanceTimersByTimeAsync(0);
    expect(again).toEqual([]);
  });

  it("counts the same handler subscribed twice as two listeners", () => {
    const seen: string[] = [];
    const handler = (path: string) => seen.push(path);
    const stop = events.listen("quillory:open-file", handler);
    events.listen("quillory:open-file", handler);
    stop();
    window.__quilloryEvent?.("quillory:open-file", "/a.md");
    expect(seen).toEqual(["/a.md"]);
  });

  it("polls the test server while someone listens", async () => {
    const sizes: unknown[] = [];
    const stop = events.listenWindow("quillory:resized", (size) =>
      sizes.push(size),
    );
    queued.push({
      event: "quillory:resized",
      payload: { width: 800, height: 600 },
    });
    await vi.advanceTimersByTimeAsync(200);
    expect(sizes).toEqual([{ width: 800, height: 600 }]);

    queued.push({
      event: "quillory:resized",
      payload: { width: 640, height: 420 },
    });
    await vi.advanceTimersByTimeAsync(200);
    expect(sizes).toHaveLength(2);

    stop();
    await vi.advanceTimersByTimeAsync(200);
    const polls = host.invoke.mock.calls.filter(
      ([command]) => command === "event_poll",
    ).length;
    await vi.advanceTimersByTimeAsync(1000);
    expect(
      host.invoke.mock.calls.filter(([command]) => command === "event_poll"),
    ).toHaveLength(polls);
  });

  it("keeps polling after a failed poll", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: string[] = [];
    events.listen("quillory:open-file", (path) => seen.push(path));
    pollFailure = "server busy";
    await vi.advanceTimersByTimeAsync(200);
    expect(errors).toHaveBeenCalledWith("Event poll failed", "server busy");

    pollFailure = null;
    queued.push({ event: "quillory:open-file", payload: "/b.md" });
    await vi.advanceTimersByTimeAsync(200);
    expect(seen).toEqual(["/b.md"]);
  });

  it("takes a parcelled payload by its id and keeps the events in the order they came", async () => {
    let deliverParcel = (_text: string) => {};
    host.invoke.mockImplementation(async (command) => {
      if (command !== "take_event_payload") return null;
      return new Promise<string>((resolve) => (deliverParcel = resolve));
    });
    const seen: unknown[] = [];
    events.listen("quillory:adopt-tab", (payload) => seen.push(payload));
    events.listen("quillory:open-file", (path) => seen.push(path));

    window.__quilloryEvent?.("quillory:adopt-tab", null, "id-1");
    window.__quilloryEvent?.("quillory:open-file", "/after.md");
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual([]);
    expect(host.invoke).toHaveBeenCalledWith("take_event_payload", {
      id: "id-1",
    });

    deliverParcel('{"tab":{"title":"big.md"},"x":12}');
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual([{ tab: { title: "big.md" }, x: 12 }, "/after.md"]);

    // Once the queue is empty, small events are handled at once again.
    window.__quilloryEvent?.("quillory:open-file", "/now.md");
    expect(seen.at(-1)).toBe("/now.md");
  });

  it("logs a parcel that cannot be taken and goes on with the next event", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    host.invoke.mockImplementation(async (command) => {
      if (command === "take_event_payload")
        throw "This event payload was taken already or never existed.";
      return null;
    });
    const seen: unknown[] = [];
    events.listen("quillory:open-file", (path) => seen.push(path));
    window.__quilloryEvent?.("quillory:adopt-tab", null, "gone");
    window.__quilloryEvent?.("quillory:open-file", "/next.md");
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual(["/next.md"]);
    expect(errors).toHaveBeenCalledWith(
      "Event payload lost",
      "quillory:adopt-tab",
      "This event payload was taken already or never existed.",
    );
  });

  it("sends emitted events with their target", async () => {
    await events.emit("quillory:open-file", "/a.md", "win-2");
    expect(host.invoke).toHaveBeenLastCalledWith("event_emit", {
      event: "quillory:open-file",
      payload: "/a.md",
      target: "win-2",
    });
  });
});
