import { describe, expect, it } from "vitest";
import { blockReloadKeys } from "./reloadKeys";

blockReloadKeys(window);

function press(init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent("keydown", {
    ...init,
    bubbles: true,
    cancelable: true,
  });
  document.body.dispatchEvent(event);
  return event.defaultPrevented;
}

describe("reload keys", () => {
  it.each([
    ["F5", { key: "F5" }, true],
    ["Ctrl+R", { key: "r", ctrlKey: true }, true],
    ["Ctrl+Shift+R", { key: "R", ctrlKey: true, shiftKey: true }, true],
    ["Windows key + R", { key: "r", metaKey: true }, true],
    ["plain r", { key: "r" }, false],
    ["Shift+R", { key: "R", shiftKey: true }, false],
    ["Alt+R", { key: "r", altKey: true }, false],
    ["Ctrl+T", { key: "t", ctrlKey: true }, false],
    ["F6", { key: "F6" }, false],
  ])("%s cancelled: %s", (_name, init, cancelled) => {
    expect(press(init)).toBe(cancelled);
  });

  it("cancels before a handler that stops the event", () => {
    const stopper = (event: Event) => event.stopPropagation();
    document.body.addEventListener("keydown", stopper, { capture: true });
    try {
      expect(press({ key: "F5" })).toBe(true);
    } finally {
      document.body.removeEventListener("keydown", stopper, { capture: true });
    }
  });
});
