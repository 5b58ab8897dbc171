/**
 * What a canvas does with its black and white ink when the app theme turns
 * between light and dark: flip it (show it adapted to the new background),
 * keep it as it looked, or ask, as the `inkFlip` setting says.
 */
import type { CanvasSpec } from "./types";

export type InkAdaptValue = NonNullable<CanvasSpec["inkAdapt"]>;

/** Infinite canvases, and Blank or Notebook paper that takes the app's theme, follow it. */
export function followsTheme(spec: CanvasSpec): boolean {
  return (
    spec.bg === "infinite" ||
    ((spec.bg === "letter" || spec.bg === "ruled") && spec.dark === "app")
  );
}

/** The adaptation that keeps ink as it looked before the switch. */
export function keepValue(
  current: CanvasSpec["inkAdapt"],
  toDark: boolean,
): InkAdaptValue {
  if (current === false || current === "dark" || current === "light")
    return current;
  return toDark ? "light" : "dark";
}

export type ThemeSwitchStep =
  | { readonly kind: "set"; readonly value: InkAdaptValue }
  | { readonly kind: "ask"; readonly keep: InkAdaptValue };

export function themeSwitchStep(
  setting: "flip" | "keep" | undefined,
  current: CanvasSpec["inkAdapt"],
  toDark: boolean,
): ThemeSwitchStep {
  const keep = keepValue(current, toDark);
  if (setting === "flip") return { kind: "set", value: true };
  if (setting === "keep") return { kind: "set", value: keep };
  return { kind: "ask", keep };
}

export function flipPrompt(toDark: boolean): {
  readonly title: string;
  readonly text: string;
} {
  return toDark
    ? {
        title: "Show black ink as white?",
        text: "Theme changed from light to dark. Flip black ink to white ink so it stays readable? Other colors are unaffected.",
      }
    : {
        title: "Show white ink as black?",
        text: "Theme changed from dark to light. Flip white ink to black ink so it stays readable? Other colors are unaffected.",
      };
}
