import { describe, expect, it } from "vitest";
import { followsTheme, themeSwitchStep } from "./inkFlip";
import type { CanvasSpec } from "./types";

describe("ink on a theme switch", () => {
  it.each<
    [
      string,
      "flip" | "keep" | undefined,
      CanvasSpec["inkAdapt"],
      boolean,
      ReturnType<typeof themeSwitchStep>,
    ]
  >([
    ["always flip", "flip", "light", true, { kind: "set", value: true }],
    [
      "never flip, following",
      "keep",
      undefined,
      true,
      { kind: "set", value: "light" },
    ],
    [
      "never flip, to light",
      "keep",
      true,
      false,
      { kind: "set", value: "dark" },
    ],
    [
      "never flip keeps a fixed choice",
      "keep",
      "dark",
      true,
      { kind: "set", value: "dark" },
    ],
    [
      "never flip keeps no adaptation",
      "keep",
      false,
      false,
      { kind: "set", value: false },
    ],
    [
      "ask, to dark",
      undefined,
      undefined,
      true,
      { kind: "ask", keep: "light" },
    ],
    ["ask, to light", undefined, true, false, { kind: "ask", keep: "dark" }],
    [
      "ask keeps a fixed choice",
      undefined,
      "light",
      false,
      { kind: "ask", keep: "light" },
    ],
  ])("%s", (_name, setting, current, toDark, step) => {
    expect(themeSwitchStep(setting, current, toDark)).toEqual(step);
  });

  it.each<[CanvasSpec, boolean]>([
    [{ bg: "infinite", pages: 1 }, true],
    [{ bg: "letter", pages: 1, dark: "app" }, true],
    [{ bg: "ruled", pages: 1, dark: "app" }, true],
    [{ bg: "letter", pages: 1, dark: true }, false],
    [{ bg: "rough", pages: 1 }, false],
  ])("%o follows the theme: %s", (spec, follows) => {
    expect(followsTheme(spec)).toBe(follows);
  });
});
