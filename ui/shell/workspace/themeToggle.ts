/** The status bar's theme toggle: each theme's light or dark counterpart. */
import type { ThemeName } from "../../settings/defaults";

const COUNTERPART: Partial<Record<ThemeName, ThemeName>> = {
  classic: "classic-dark",
  "classic-dark": "classic",
  frame: "frame-dark",
  "frame-dark": "frame",
  nord: "nord-dark",
  "nord-dark": "nord",
  "oled-dark": "classic",
};

export function systemPrefersDark(): boolean {
  return (
    typeof matchMedia === "function" &&
    matchMedia("(prefers-color-scheme: dark)").matches
  );
}

/** Whether `theme` shows dark; "system" follows the system. */
export function themeIsDark(theme: ThemeName, systemDark: boolean): boolean {
  return theme === "system" ? systemDark : theme.endsWith("-dark");
}

/** The theme the toggle switches to from `theme`. */
export function toggledTheme(theme: ThemeName, systemDark: boolean): ThemeName {
  if (theme === "system") return systemDark ? "classic" : "classic-dark";
  return COUNTERPART[theme] ?? theme;
}
