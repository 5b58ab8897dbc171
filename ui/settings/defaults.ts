/** The settings record: every key with its type and its value on a fresh installation. */

import { PEN_COLORS } from "../ink/types";

export type ThemeName =
  | "system"
  | "classic"
  | "classic-dark"
  | "frame"
  | "frame-dark"
  | "nord"
  | "nord-dark"
  | "oled-dark";

export type TextureName =
  "none" | "paper" | "crumpled" | "coldpress" | "canvas" | "grain" | "linen";

export type KeySoundName = "off" | "thocky" | "clanky" | "marble" | "bubbly";
export type DocumentFormatChoice = "md" | "txt";
export type PdfOrientation = "portrait" | "landscape";
export type PdfPageSize = "A4" | "Letter" | "Legal";
export type PdfMargins = "normal" | "narrow" | "wide";

export interface ExportConfig {
  readonly id: string;
  readonly name: string;
  readonly format: "pdf" | "html";
  readonly orientation: PdfOrientation;
  readonly pageSize: PdfPageSize;
  readonly margins: PdfMargins;
  readonly head: string;
  readonly body: string;
}

export interface Settings {
  readonly theme: ThemeName;
  readonly accent: string;
  readonly fontSize: number;
  readonly zoom: number;
  readonly bgTexture: TextureName;
  readonly bgTextureStrength: number;
  readonly bgTextureStrengthDark: number;
  readonly bgTintOn: boolean;
  readonly bgTintOnDark: boolean;
  readonly bgTint: string;
  readonly bgTintDark: string;
  readonly bgTintStrength: number;
  readonly bgTintStrengthDark: number;
  readonly lineHeight: number;
  readonly indentation: number;
  readonly autoQuotes: boolean;
  readonly autoBrackets: boolean;
  readonly autoMarkdown: boolean;
  readonly autoPairAfterText: boolean;
  readonly caretSmoothing: number;
  readonly bulletSymbols: readonly string[];
  readonly spellcheck: boolean;
  readonly keySound: KeySoundName;
  readonly keySoundVolume: number;
  readonly pageView: boolean;
  readonly markupPanelOpen: boolean;
  readonly restoreSession: boolean;
  readonly autosaveEnabled: boolean;
  readonly autosaveMinutes: number;
  readonly palette: readonly string[];
  readonly recentFiles: readonly string[];
  readonly mathFavorites: readonly string[];
  readonly defaultFormat: DocumentFormatChoice;
  readonly exportOpenFolder: boolean;
  readonly exportPdfOrientation: PdfOrientation;
  readonly exportPdfPageSize: PdfPageSize;
  readonly exportPdfMargins: PdfMargins;
  readonly exportHtmlHead: string;
  readonly exportHtmlBody: string;
  readonly contentWidth: number;
  readonly dimInactivePanes: boolean;
  readonly disableAnimations: boolean;
  readonly reduceMotionOnBattery: boolean;
  readonly reduceMotionOnEnergySaver: boolean;
  readonly pdfShowShapes: boolean;
  readonly pdfPlainColors: boolean;
  readonly exportConfigs?: readonly ExportConfig[];
  readonly inkFlip?: "flip" | "keep";
  readonly markupToolbarOrder?: readonly string[];
}

export const DEFAULT_ACCENT = "#4cc2ff";

export const DEFAULT_SETTINGS: Settings = {
  theme: "system",
  accent: DEFAULT_ACCENT,
  fontSize: 16,
  zoom: 100,
  bgTexture: "none",
  bgTextureStrength: 50,
  bgTextureStrengthDark: 50,
  bgTintOn: false,
  bgTintOnDark: false,
  bgTint: "#E8C27A",
  bgTintDark: "#E8C27A",
  bgTintStrength: 15,
  bgTintStrengthDark: 15,
  lineHeight: 1.6,
  indentation: 4,
  autoQuotes: true,
  autoBrackets: true,
  autoMarkdown: true,
  autoPairAfterText: true,
  caretSmoothing: 40,
  bulletSymbols: ["•", "◦", "✳", "»"],
  spellcheck: true,
  keySound: "off",
  keySoundVolume: 50,
  pageView: false,
  markupPanelOpen: false,
  restoreSession: true,
  autosaveEnabled: true,
  autosaveMinutes: 5,
  palette: [...PEN_COLORS],
  recentFiles: [],
  mathFavorites: [],
  defaultFormat: "md",
  exportOpenFolder: false,
  exportPdfOrientation: "portrait",
  exportPdfPageSize: "A4",
  exportPdfMargins: "normal",
  exportHtmlHead: "",
  exportHtmlBody: "",
  contentWidth: 720,
  dimInactivePanes: false,
  disableAnimations: false,
  reduceMotionOnBattery: false,
  reduceMotionOnEnergySaver: false,
  pdfShowShapes: false,
  pdfPlainColors: false,
};

/** The bullet symbols offered for each list level, in menu order. */
export const BULLET_SYMBOL_CHOICES: readonly string[] = [
  "•",
  "◦",
  "○",
  "◉",
  "✳",
  "»",
  "▪",
  "◆",
  "‣",
  "→",
  "★",
  "✓",
  "–",
];
