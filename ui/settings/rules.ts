/**
 * What each settings key accepts. `setSettings` holds every value to its
 * rule: numbers to their range and step, names to their list; a value of the
 * wrong kind leaves the key as it was.
 */
import type { Settings } from "./defaults";

type Rule =
  | {
      readonly kind: "number";
      readonly min: number;
      readonly max: number;
      readonly step?: number;
    }
  | { readonly kind: "choice"; readonly values: readonly string[] }
  | { readonly kind: "boolean" }
  | { readonly kind: "text" }
  | { readonly kind: "hex" }
  | { readonly kind: "texts"; readonly length?: number; readonly max?: number }
  | { readonly kind: "records" };

const BOOLEAN: Rule = { kind: "boolean" };
const TEXT: Rule = { kind: "text" };
/** "#" and six hexadecimal digits. */
const HEX: Rule = { kind: "hex" };
const PERCENT_5: Rule = { kind: "number", min: 5, max: 100, step: 5 };
const TINT_STRENGTH: Rule = { kind: "number", min: 5, max: 60, step: 1 };
const ORIENTATIONS: Rule = {
  kind: "choice",
  values: ["portrait", "landscape"],
};
const PAGE_SIZES: Rule = { kind: "choice", values: ["A4", "Letter", "Legal"] };
const MARGINS: Rule = { kind: "choice", values: ["normal", "narrow", "wide"] };

export const SETTING_RULES: { readonly [K in keyof Settings]-?: Rule } = {
  theme: {
    kind: "choice",
    values: [
      "system",
      "classic",
      "classic-dark",
      "frame",
      "frame-dark",
      "nord",
      "nord-dark",
      "oled-dark",
    ],
  },
  accent: TEXT,
  fontSize: { kind: "number", min: 10, max: 40 },
  zoom: { kind: "number", min: 50, max: 200, step: 1 },
  bgTexture: {
    kind: "choice",
    values: [
      "none",
      "paper",
      "crumpled",
      "coldpress",
      "canvas",
      "grain",
      "linen",
    ],
  },
  bgTextureStrength: PERCENT_5,
  bgTextureStrengthDark: PERCENT_5,
  bgTintOn: BOOLEAN,
  bgTintOnDark: BOOLEAN,
  bgTint: HEX,
  bgTintDark: HEX,
  bgTintStrength: TINT_STRENGTH,
  bgTintStrengthDark: TINT_STRENGTH,
  lineHeight: { kind: "number", min: 1, max: 3, step: 0.1 },
  indentation: { kind: "number", min: 1, max: 8, step: 1 },
  autoQuotes: BOOLEAN,
  autoBrackets: BOOLEAN,
  autoMarkdown: BOOLEAN,
  autoPairAfterText: BOOLEAN,
  caretSmoothing: { kind: "number", min: 0, max: 100, step: 5 },
  bulletSymbols: { kind: "texts", length: 4 },
  spellcheck: BOOLEAN,
  keySound: {
    kind: "choice",
    values: ["off", "thocky", "clanky", "marble", "bubbly"],
  },
  keySoundVolume: { kind: "number", min: 0, max: 100, step: 5 },
  pageView: BOOLEAN,
  markupPanelOpen: BOOLEAN,
  restoreSession: BOOLEAN,
  autosaveEnabled: BOOLEAN,
  autosaveMinutes: { kind: "number", min: 1, max: 120, step: 1 },
  palette: { kind: "texts", length: 8 },
  recentFiles: { kind: "texts", max: 10 },
  mathFavorites: { kind: "texts" },
  defaultFormat: { kind: "choice", values: ["md", "txt"] },
  exportOpenFolder: BOOLEAN,
  exportPdfOrientation: ORIENTATIONS,
  exportPdfPageSize: PAGE_SIZES,
  exportPdfMargins: MARGINS,
  exportHtmlHead: TEXT,
  exportHtmlBody: TEXT,
  contentWidth: { kind: "number", min: 400, max: 3000, step: 10 },
  dimInactivePanes: BOOLEAN,
  disableAnimations: BOOLEAN,
  reduceMotionOnBattery: BOOLEAN,
  reduceMotionOnEnergySaver: BOOLEAN,
  pdfShowShapes: BOOLEAN,
  pdfPlainColors: BOOLEAN,
  exportConfigs: { kind: "records" },
  inkFlip: { kind: "choice", values: ["flip", "keep"] },
  markupToolbarOrder: { kind: "texts" },
};

/** Keys that may be absent; setting them to undefined removes them. */
export const OPTIONAL_KEYS: ReadonlySet<string> = new Set([
  "exportConfigs",
  "inkFlip",
  "markupToolbarOrder",
]);

function clampToStep(
  value: number,
  min: number,
  max: number,
  step?: number,
): number {
  const bounded = Math.min(max, Math.max(min, value));
  if (step === undefined) return bounded;
  const snapped = min + Math.round((bounded - min) / step) * step;
  // Decimal steps (0.1) must not leave binary noise such as 1.7000000000000002.
  return Math.min(max, Number(snapped.toFixed(6)));
}

/** The value the rule allows for `value`, or undefined when it is of the wrong kind. */
export function conform(rule: Rule, value: unknown): unknown {
  switch (rule.kind) {
    case "number":
      return typeof value === "number" && Number.isFinite(value)
        ? clampToStep(value, rule.min, rule.max, rule.step)
        : undefined;
    case "choice":
      return typeof value === "string" && rule.values.includes(value)
        ? value
        : undefined;
    case "boolean":
      return typeof value === "boolean" ? value : undefined;
    case "text":
      return typeof value === "string" ? value : undefined;
    case "hex":
      return typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value)
        ? value
        : undefined;
    case "texts":
      if (
        !Array.isArray(value) ||
        !value.every((item) => typeof item === "string")
      )
        return undefined;
      if (rule.length !== undefined && value.length !== rule.length)
        return undefined;
      return rule.max === undefined ? value : value.slice(0, rule.max);
    case "records":
      return Array.isArray(value) &&
        value.every((item) => typeof item === "object" && item !== null)
        ? value
        : undefined;
  }
}
