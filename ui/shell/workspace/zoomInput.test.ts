import { describe, expect, it } from "vitest";
import { clampZoom } from "./zoom";
import { keyZoomDelta, wheelZoomStep, type ZoomWheel } from "./zoomInput";

const key = (
  name: string,
  mods: Partial<Record<"altKey" | "metaKey", boolean>> = {},
) => ({
  key: name,
  ctrlKey: true,
  altKey: false,
  metaKey: false,
  ...mods,
});

describe("zoom steps", () => {
  it.each([
    ["Ctrl+= at 200 stays 200", 200, key("="), 200],
    ["Ctrl++ adds 20", 100, key("+"), 120],
    ["Ctrl+- at 55 stops at 50", 55, key("-"), 50],
    ["Ctrl+_ takes 20", 120, key("_"), 100],
  ])("%s", (_name, zoom, event, expected) => {
    expect(clampZoom(zoom + (keyZoomDelta(event) ?? 0))).toBe(expected);
  });

  it.each([
    ["Ctrl+0 is no zoom key", key("0")],
    ["with Alt", key("=", { altKey: true })],
    ["with the Windows key", key("-", { metaKey: true })],
    ["without Ctrl", { ...key("="), ctrlKey: false }],
  ])("%s", (_name, event) => {
    expect(keyZoomDelta(event)).toBeNull();
  });

  /** The zoom after `events` from 100, and the change each event made. */
  function wheel(events: readonly ZoomWheel[]) {
    let carried = 0;
    let zoom = 100;
    const deltas: number[] = [];
    for (const event of events) {
      const step = wheelZoomStep(event, carried);
      carried = step.carried;
      deltas.push(step.delta);
      zoom = clampZoom(zoom + step.delta);
    }
    return { zoom, deltas };
  }

  it.each([
    [
      "a precise touchpad's 1.2 px changes 1 every second event",
      Array.from({ length: 6 }, () => ({ deltaY: -1.2, deltaMode: 0 })),
      [0, 1, 0, 1, 0, 1],
      103,
    ],
    [
      "pixels out, the other way",
      Array.from({ length: 4 }, () => ({ deltaY: 1.2, deltaMode: 0 })),
      [0, -1, 0, -1],
      98,
    ],
    [
      "line units step 5 against the wheel",
      [
        { deltaY: 3, deltaMode: 1 },
        { deltaY: -1, deltaMode: 1 },
        { deltaY: -1, deltaMode: 1 },
      ],
      [-5, 5, 5],
      105,
    ],
    ["page units step 5", [{ deltaY: -1, deltaMode: 2 }], [5], 105],
    [
      "a mouse notch of 100 px steps 5",
      [{ deltaY: 100, deltaMode: 0 }],
      [-5],
      95,
    ],
    [
      "a reversal drops what the other way had gathered",
      [
        { deltaY: -2, deltaMode: 0 },
        { deltaY: 2, deltaMode: 0 },
        { deltaY: 1, deltaMode: 0 },
      ],
      [0, 0, -1],
      99,
    ],
  ])("%s", (_name, events, deltas, zoom) => {
    expect(wheel(events)).toEqual({ deltas, zoom });
  });
});
