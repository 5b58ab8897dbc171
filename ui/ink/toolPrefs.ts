/**
 * The stored tool preferences (`qy.toolPrefs`): the ten keys the option
 * panels change. Each key, and each field of a tool's settings, is checked
 * against its type and the panel's range on reading; a bad value falls back
 * to its default instead of spoiling the whole record.
 */
import type { PenStyle } from "./types";

export const TOOL_PREFS_KEY = "qy.toolPrefs";

export interface ToolSettings {
  readonly size: number;
  readonly color: string;
  readonly opacity: number;
}

export interface ShapeSettings extends ToolSettings {
  readonly fill: string | null;
  readonly fillOpacity: number;
}

export type EraserMode = "stroke" | "point";

export interface ToolPrefs {
  readonly penStyle: PenStyle;
  readonly pen: ToolSettings;
  readonly highlighter: ToolSettings;
  readonly shape: ShapeSettings;
  readonly eraserMode: EraserMode;
  readonly eraserSize: number;
  readonly pressure: number;
  readonly inkToLine: boolean;
  readonly inkToShape: boolean;
  readonly holdMs: number;
}

export const DEFAULT_TOOL_PREFS: ToolPrefs = {
  penStyle: "basic",
  pen: { size: 3, color: "#1B1B1B", opacity: 1 },
  highlighter: { size: 16, color: "#FFC83D", opacity: 0.4 },
  shape: {
    size: 3,
    color: "#0067C0",
    opacity: 1,
    fill: null,
    fillOpacity: 1,
  },
  eraserMode: "stroke",
  eraserSize: 14,
  pressure: 50,
  inkToLine: true,
  inkToShape: true,
  holdMs: 600,
};

/** The option panels' ranges, shared with the controls that edit them. */
export const PREF_RANGES = {
  penSize: [0.25, 24],
  highlighterSize: [0.25, 40],
  shapeSize: [0.25, 16],
  opacity: [0.1, 1],
  fillOpacity: [0, 1],
  eraserSize: [6, 60],
  pressure: [0, 100],
  holdMs: [300, 1500],
} as const satisfies Record<string, readonly [number, number]>;

const COLOR = /^#[0-9a-fA-F]{6}$/;

type Check<T> = (value: unknown, fallback: T) => T;

const inRange =
  ([lo, hi]: readonly [number, number]): Check<number> =>
  (value, fallback) =>
    typeof value === "number" && value >= lo && value <= hi ? value : fallback;

const oneOf =
  <T extends string>(...options: readonly T[]): Check<T> =>
  (value, fallback) =>
    options.includes(value as T) ? (value as T) : fallback;

const flag: Check<boolean> = (value, fallback) =>
  typeof value === "boolean" ? value : fallback;

const color: Check<string> = (value, fallback) =>
  typeof value === "string" && COLOR.test(value) ? value : fallback;

const fillColor: Check<string | null> = (value, fallback) =>
  value === null ? null : color(value, fallback ?? "") || fallback;

const record = (value: unknown): Record<string, unknown> =>
  value && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};

function toolSettings(
  value: unknown,
  fallback: ToolSettings,
  size: readonly [number, number],
): ToolSettings {
  const v = record(value);
  return {
    size: inRange(size)(v.size, fallback.size),
    color: color(v.color, fallback.color),
    opacity: inRange(PREF_RANGES.opacity)(v.opacity, fallback.opacity),
  };
}

/** Reads the stored text; unreadable JSON or a non-object gives the defaults. */
export function readToolPrefs(text: string | null): ToolPrefs {
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  const v = record(parsed);
  const d = DEFAULT_TOOL_PREFS;
  const shape = record(v.shape);
  return {
    penStyle: oneOf<PenStyle>(
      "basic",
      "pro",
      "calligraphy",
    )(v.penStyle, d.penStyle),
    pen: toolSettings(v.pen, d.pen, PREF_RANGES.penSize),
    highlighter: toolSettings(
      v.highlighter,
      d.highlighter,
      PREF_RANGES.highlighterSize,
    ),
    shape: {
      ...toolSettings(shape, d.shape, PREF_RANGES.shapeSize),
      fill: fillColor(shape.fill, d.shape.fill),
      fillOpacity: inRange(PREF_RANGES.fillOpacity)(
        shape.fillOpacity,
        d.shape.fillOpacity,
      ),
    },
    eraserMode: oneOf<EraserMode>("stroke", "point")(
      v.eraserMode,
      d.eraserMode,
    ),
    eraserSize: inRange(PREF_RANGES.eraserSize)(v.eraserSize, d.eraserSize),
    pressure: inRange(PREF_RANGES.pressure)(v.pressure, d.pressure),
    inkToLine: flag(v.inkToLine, d.inkToLine),
    inkToShape: flag(v.inkToShape, d.inkToShape),
    holdMs: inRange(PREF_RANGES.holdMs)(v.holdMs, d.holdMs),
  };
}

/** All ten keys, in their fixed order. */
export function toolPrefsJson(prefs: ToolPrefs): string {
  const {
    penStyle,
    pen,
    highlighter,
    shape,
    eraserMode,
    eraserSize,
    pressure,
    inkToLine,
    inkToShape,
    holdMs,
  } = prefs;
  return JSON.stringify({
    penStyle,
    pen,
    highlighter,
    shape,
    eraserMode,
    eraserSize,
    pressure,
    inkToLine,
    inkToShape,
    holdMs,
  });
}
