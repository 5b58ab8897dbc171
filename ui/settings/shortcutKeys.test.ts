import { afterEach, describe, expect, it } from "vitest";
import {
  currentKey,
  hasMainKey,
  keyText,
  resetCustomKeysForTests,
  sameKey,
  setCustomKey,
} from "./shortcutKeys";

function key(
  key: string,
  code: string,
  mods: Partial<
    Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>
  > = {},
) {
  return {
    key,
    code,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    metaKey: false,
    ...mods,
  };
}

describe("key text", () => {
  it.each([
    [key("s", "KeyS", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+S"],
    [key("F7", "F7", { altKey: true }), "Alt+F7"],
    [key("k", "KeyK", { metaKey: true }), "Win+K"],
    [key("F8", "F8"), "F8"],
    [key(" ", "Space", { ctrlKey: true }), "Ctrl+Space"],
    [key("Escape", "Escape"), "Esc"],
    [key("ArrowLeft", "ArrowLeft", { altKey: true }), "Alt+Left"],
    [key("?", "Slash", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+/"],
    [key("{", "BracketLeft", { ctrlKey: true, altKey: true }), "Ctrl+Alt+["],
    [key("%", "Digit5", { altKey: true, shiftKey: true }), "Alt+Shift+5"],
    [key("Control", "ControlLeft", { ctrlKey: true }), "Ctrl"],
    [
      key("Shift", "ShiftLeft", { ctrlKey: true, shiftKey: true }),
      "Ctrl+Shift",
    ],
    [key("Delete", "Delete"), "Delete"],
    [key("Tab", "Tab", { ctrlKey: true }), "Ctrl+Tab"],
  ])("%o gives %s", (event, text) => {
    expect(keyText(event)).toBe(text);
  });

  it("compares single characters without case and never matches an empty key", () => {
    expect(sameKey("ctrl+j", "Ctrl+J")).toBe(false);
    expect(sameKey("Ctrl+j", "Ctrl+J")).toBe(true);
    expect(sameKey("", "")).toBe(false);
    expect(hasMainKey("Ctrl+Shift")).toBe(false);
    expect(hasMainKey("Ctrl+Shift+S")).toBe(true);
  });
});

describe("custom keys", () => {
  afterEach(() => {
    localStorage.clear();
    resetCustomKeysForTests();
  });

  it("keeps a change another window stored meanwhile", () => {
    setCustomKey("Format / Bold", "Ctrl+J");
    localStorage.setItem(
      "qy.shortcuts.v1",
      JSON.stringify({
        "Format / Bold": "Ctrl+J",
        "File / Open": "Ctrl+Alt+O",
      }),
    );
    setCustomKey("File / Save", null);
    expect(JSON.parse(localStorage.getItem("qy.shortcuts.v1")!)).toEqual({
      "Format / Bold": "Ctrl+J",
      "File / Open": "Ctrl+Alt+O",
      "File / Save": "",
    });
    expect(currentKey("File / Save", "Ctrl+S")).toBe("");
    expect(currentKey("Edit / Undo", "Ctrl+Z")).toBe("Ctrl+Z");
  });

  it("counts unreadable storage as no custom keys", () => {
    localStorage.setItem("qy.shortcuts.v1", "{not json");
    expect(currentKey("File / Save", "Ctrl+S")).toBe("Ctrl+S");
  });
});
