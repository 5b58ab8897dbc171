/** Building and changing the settings record. */
import { DEFAULT_ACCENT, DEFAULT_SETTINGS, type Settings } from "./defaults";
import { conform, OPTIONAL_KEYS, SETTING_RULES } from "./rules";

/** A settings change: known keys with their types, unknown keys kept as they come. */
export type SettingsPatch = Partial<Settings> &
  Readonly<Record<string, unknown>>;

/** Keys whose change needs every editor rebuilt with new options. */
const EDITOR_KEYS: readonly string[] = [
  "autoQuotes",
  "autoBrackets",
  "autoMarkdown",
  "autoPairAfterText",
  "indentation",
];

/** Keys of older versions that are dropped from a loaded record. */
const OBSOLETE_KEYS: readonly string[] = [
  "imageStrategy",
  "imageFolderName",
  "aiEnabled",
  "aiProvider",
  "aiApiKey",
  "aiModel",
  "aiBaseUrl",
];

/** An accent that older versions stored as their default. */
const OLD_DEFAULT_ACCENT = "#3574f0";

/** A finite number rounded into 1 to 120; anything else is the default 5. */
export function clampAutosaveMinutes(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value))
    return DEFAULT_SETTINGS.autosaveMinutes;
  return Math.min(120, Math.max(1, Math.round(value)));
}

function isRuled(key: string): key is keyof Settings {
  return Object.hasOwn(SETTING_RULES, key);
}

/** Merges a change into the record, each known key held to its rule. */
export function mergeSettings(
  current: Settings,
  patch: SettingsPatch,
): Settings {
  const next: Record<string, unknown> = { ...current };
  for (const [key, value] of Object.entries(patch)) {
    if (key === "autosaveMinutes") {
      next[key] = clampAutosaveMinutes(value);
    } else if (!isRuled(key)) {
      next[key] = value;
    } else if (value === undefined && OPTIONAL_KEYS.has(key)) {
      delete next[key];
    } else {
      const allowed = conform(SETTING_RULES[key], value);
      if (allowed !== undefined) next[key] = allowed;
    }
  }
  return next as unknown as Settings;
}

/** True when the change names a key that needs the editors rebuilt. */
export function changesEditors(patch: SettingsPatch): boolean {
  return EDITOR_KEYS.some((key) => Object.hasOwn(patch, key));
}

/**
 * True when the record changed a value the editors are built with. A change
 * that stores the same value again (a repeated or clamped entry) rebuilds nothing.
 */
export function editorOptionsChanged(
  before: Settings,
  after: Settings,
): boolean {
  const a = before as unknown as Record<string, unknown>;
  const b = after as unknown as Record<string, unknown>;
  return EDITOR_KEYS.some((key) => a[key] !== b[key]);
}

/**
 * The record at start: the defaults overlaid with a saved record. Every
 * known key is held to its rule, as `setSettings` does: a value of the
 * wrong kind takes the default (an optional key is dropped) and is reported
 * to `repaired`, so the caller can keep the saved record aside; numbers out
 * of range are clamped quietly. The accent of older versions is migrated.
 */
export function loadSettings(
  saved: unknown,
  repaired: (key: string) => void = () => {},
): Settings {
  const record: Record<string, unknown> = { ...DEFAULT_SETTINGS };
  const isObject =
    typeof saved === "object" && saved !== null && !Array.isArray(saved);
  if (saved !== undefined && saved !== null && !isObject) repaired("settings");
  if (isObject) {
    for (const [key, value] of Object.entries(saved)) {
      if (OBSOLETE_KEYS.includes(key)) continue;
      if (key === "autosaveMinutes") {
        if (typeof value !== "number") repaired(key);
        record[key] = clampAutosaveMinutes(value);
      } else if (!isRuled(key)) {
        record[key] = value;
      } else {
        const allowed = conform(SETTING_RULES[key], value);
        if (allowed !== undefined) record[key] = allowed;
        else repaired(key);
      }
    }
  }
  if (
    typeof record.accent === "string" &&
    record.accent.toLowerCase() === OLD_DEFAULT_ACCENT
  ) {
    record.accent = DEFAULT_ACCENT;
  }
  return record as unknown as Settings;
}
