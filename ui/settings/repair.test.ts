import { describe, expect, it } from "vitest";
import { EditorState } from "@codemirror/state";
import { indentUnit } from "@codemirror/language";
import { DEFAULT_SETTINGS, type Settings } from "./defaults";
import { loadSettings, mergeSettings } from "./record";

/** Hand-edited values that would leave the editor unreadable or unusable, and what they become. */
const BAD_VALUES: readonly [keyof Settings, unknown, unknown][] = [
  ["fontSize", 0, 10],
  ["fontSize", "big", 16],
  ["indentation", 0, 1],
  ["indentation", null, 4],
  ["indentation", 9, 8],
  ["indentation", 2.6, 3],
  ["lineHeight", 0, 1],
  ["contentWidth", -5, 400],
  ["contentWidth", Infinity, 720],
  ["theme", "pink", "system"],
  ["bgTint", "red", "#E8C27A"],
  ["bgTintDark", "#12345", "#E8C27A"],
  ["bulletSymbols", [], DEFAULT_SETTINGS.bulletSymbols],
  ["bgTextureStrength", -20, 5],
  ["bgTexture", "velvet", "none"],
  ["caretSmoothing", "slow", 40],
];

describe("settings repair", () => {
  it.each(BAD_VALUES)("loads %s %o as %o", (key, saved, repaired) => {
    expect(loadSettings({ [key]: saved })[key]).toEqual(repaired);
  });

  it.each(BAD_VALUES)(
    "setSettings never stores %s %o",
    (key, value, repaired) => {
      const stored = mergeSettings(DEFAULT_SETTINGS, { [key]: value })[key];
      // A clamped number takes its bound; a value of the wrong kind leaves the setting as it was.
      expect(stored).toEqual(
        typeof value === "number" && Number.isFinite(value)
          ? repaired
          : DEFAULT_SETTINGS[key],
      );
    },
  );

  it("gives the editor an indent unit it accepts from every bad session", () => {
    const settings = loadSettings(
      Object.fromEntries(BAD_VALUES.map(([key, value]) => [key, value])),
    );
    expect(() =>
      EditorState.create({
        extensions: indentUnit.of(" ".repeat(settings.indentation)),
      }),
    ).not.toThrow();
    expect(settings.fontSize).toBeGreaterThanOrEqual(10);
    expect(settings.lineHeight).toBeGreaterThanOrEqual(1);
  });
});
