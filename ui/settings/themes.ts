/**
 * Colour themes: the palettes, which one is in effect, and writing it onto
 * the document root on top of the stylesheet's light and dark token sets.
 */
import type { ThemeName } from "./defaults";
import { motionReduced } from "../controls/motion";

export const THEME_CHOICES: readonly {
  readonly value: ThemeName;
  readonly label: string;
}[] = [
  { value: "system", label: "System" },
  { value: "classic", label: "Classic Light" },
  { value: "classic-dark", label: "Classic Dark" },
  { value: "frame", label: "Frame Light" },
  { value: "frame-dark", label: "Frame Dark" },
  { value: "nord", label: "Nord Light" },
  { value: "nord-dark", label: "Nord Dark" },
  { value: "oled-dark", label: "OLED Dark" },
];

export type Palette = Exclude<ThemeName, "system">;

const DARK_PALETTES: ReadonlySet<string> = new Set([
  "classic-dark",
  "frame-dark",
  "nord-dark",
  "oled-dark",
]);

/** bg, chrome, surface-2, border, text, text-dim */
type BaseColours = readonly [string, string, string, string, string, string];

const BASE_COLOURS: Readonly<Record<Palette, BaseColours>> = {
  classic: ["#f9f9f9", "#f3f3f3", "#fbfbfb", "#e5e5e5", "#1a1a1a", "#5f5f5f"],
  "classic-dark": [
    "#202020",
    "#2a2a2a",
    "#262626",
    "#383838",
    "#e6e6e6",
    "#9a9a9a",
  ],
  frame: ["#fbf9f3", "#f1eee4", "#f4f1e8", "#e2dccb", "#1b1b1b", "#6a6a68"],
  "frame-dark": [
    "#1b1b1b",
    "#252525",
    "#212121",
    "#333333",
    "#e6e6e6",
    "#9a9a9a",
  ],
  nord: ["#eceff4", "#e5e9f0", "#e5e9f0", "#d8dee9", "#2e3440", "#4c566a"],
  "nord-dark": [
    "#2e3440",
    "#3b4252",
    "#353b49",
    "#434c5e",
    "#d8dee9",
    "#8f9bb3",
  ],
  "oled-dark": [
    "#000000",
    "#000000",
    "#000000",
    "#2a2a2a",
    "#e6e6e6",
    "#9a9a9a",
  ],
};

/** The palette a theme shows: "system" follows the operating system's darkness. */
export function effectivePalette(theme: string, systemDark: boolean): Palette {
  if (Object.hasOwn(BASE_COLOURS, theme)) return theme as Palette;
  return systemDark ? "classic-dark" : "classic";
}

export function isDarkPalette(palette: string): boolean {
  return DARK_PALETTES.has(palette);
}

/** The accent shown under a light or dark palette. */
export function accentOf(dark: boolean): string {
  return dark ? "#4CC2FF" : "#0067C0";
}

/** The custom properties a palette writes inline on the root. */
export function paletteTokens(palette: Palette): Record<string, string> {
  const [bg, chrome, surface2, border, text, textDim] = BASE_COLOURS[palette];
  const dark = isDarkPalette(palette);
  const classic = palette.startsWith("classic");
  const bars = classic ? bg : chrome;
  return {
    "--qy-bg": bg,
    "--qy-surface": bg,
    "--qy-tab-active": classic ? bg : chrome,
    "--qy-chrome": chrome,
    "--qy-surface-2": surface2,
    "--qy-border": border,
    "--qy-text": text,
    "--qy-heading": text,
    "--qy-text-dim": textDim,
    "--qy-bar-bg": bars,
    "--qy-titlebar-bg": bars,
    "--qy-page-shadow": dark ? "35%" : "6%",
    "--qy-page-canvas": `color-mix(in srgb, #000000 ${dark ? "28%" : "2.5%"}, ${bg})`,
    "--qy-accent": accentOf(dark),
    "--qy-on-accent": dark ? "#000000" : "#FFFFFF",
  };
}

/** Writes the palette's tokens and its `data-theme` and `data-palette` attributes. */
export function writePalette(root: HTMLElement, palette: Palette): void {
  for (const [name, value] of Object.entries(paletteTokens(palette)))
    root.style.setProperty(name, value);
  root.dataset.theme = isDarkPalette(palette) ? "dark" : "light";
  root.dataset.palette = palette;
}

export const THEME_LEAVE_MS = 180;
export const THEME_ENTER_MS = 260;

let pendingSwitch: ReturnType<typeof setTimeout> | null = null;

/**
 * Applies a palette. A change from one applied palette to another fades the
 * application out, switches, and fades it back in, unless the system asks
 * for reduced motion; the first application is immediate.
 */
export function applyPalette(root: HTMLElement, palette: Palette): void {
  if (pendingSwitch !== null) {
    clearTimeout(pendingSwitch);
    pendingSwitch = null;
  }
  const previous = root.dataset.palette;
  root.classList.remove("qy-theme-leave", "qy-theme-enter");
  if (previous === undefined || previous === palette || motionReduced()) {
    writePalette(root, palette);
    return;
  }
  root.classList.add("qy-theme-leave");
  pendingSwitch = setTimeout(() => {
    writePalette(root, palette);
    root.classList.replace("qy-theme-leave", "qy-theme-enter");
    pendingSwitch = setTimeout(() => {
      root.classList.remove("qy-theme-enter");
      pendingSwitch = null;
    }, THEME_ENTER_MS);
  }, THEME_LEAVE_MS);
}
