/**
 * The background keys exist once for light and once for dark themes; readers
 * take the variant of the theme in effect.
 */
import type { Settings } from "./defaults";

export interface Background {
  readonly textureStrength: number;
  readonly tintOn: boolean;
  readonly tint: string;
  readonly tintStrength: number;
}

/** Whether the theme in effect is dark; "system" follows the operating system. */
export function isDarkTheme(theme: string, systemDark: boolean): boolean {
  return theme === "system" ? systemDark : theme.endsWith("-dark");
}

/** The operating system's colour scheme as the page sees it. */
export function systemPrefersDark(): boolean {
  return (
    typeof matchMedia === "function" &&
    matchMedia("(prefers-color-scheme: dark)").matches
  );
}

type VariantKey =
  "bgTextureStrength" | "bgTintOn" | "bgTint" | "bgTintStrength";

/** The name of the key that holds `key` under a light or dark theme. */
export function variantKey<K extends VariantKey>(
  key: K,
  dark: boolean,
): K | `${K}Dark` {
  return dark ? `${key}Dark` : key;
}

export function backgroundOf(settings: Settings, dark: boolean): Background {
  return {
    textureStrength: settings[variantKey("bgTextureStrength", dark)],
    tintOn: settings[variantKey("bgTintOn", dark)],
    tint: settings[variantKey("bgTint", dark)],
    tintStrength: settings[variantKey("bgTintStrength", dark)],
  };
}
