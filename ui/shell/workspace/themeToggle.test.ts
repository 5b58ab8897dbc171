import { describe, expect, it } from "vitest";
import type { ThemeName } from "../../settings/defaults";
import { toggledTheme } from "./themeToggle";

describe("theme toggle", () => {
  it.each<[ThemeName, boolean, ThemeName]>([
    ["system", true, "classic"],
    ["system", false, "classic-dark"],
    ["classic", false, "classic-dark"],
    ["classic-dark", true, "classic"],
    ["frame", false, "frame-dark"],
    ["nord-dark", false, "nord"],
    ["oled-dark", true, "classic"],
  ])("%s (system dark: %s) becomes %s", (theme, systemDark, next) => {
    expect(toggledTheme(theme, systemDark)).toBe(next);
  });
});
