/**
 * Reading ink from untrusted JSON (canvas files, session files, the clipboard).
 * Every field is checked; what cannot be repaired is dropped, so that replay,
 * undo, drawing and playback never meet a malformed record.
 */
import type {
  ActionKind,
  Crop,
  InkAction,
  InkHistory,
  InkItem,
  InkLayout,
  InkOrder,
  ItemKind,
  PageSlot,
  PenStyle,
  Recording,
  RecordingOp,
} from "./types";
import { isShape } from "./types";

/** Coordinates beyond this are clamped so geometry stays finite. */
const COORD_LIMIT = 1e7;
const SIZE_LIMIT = 10_000;
/** Longest picture data URL accepted, in characters. */
export const MAX_PICTURE_URL = 48 * 1024 * 1024;
const PICTURE_URL =
  /^data:image\/(?:png|jpeg|gif|webp|bmp);base64,[A-Za-z0-9+/]*={0,2}$/;
const COLOR = /^#[0-9a-fA-F]{6}$/;
const ACTION_KINDS: readonly string[] = [
  "add",
  "shape",
  "erase",
  "move",
  "delete",
  "order",
];
const PEN_STYLES: readonly string[] = ["basic", "pro", "calligraphy"];

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const arrayOf = (value: unknown): unknown[] =>
  Array.isArray(value) ? value : [];
const isFiniteNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);
const clamp = (value: number, lo: number, hi: number): number =>
  Math.max(lo, Math.min(hi, value));
const numberOr = (
  value: unknown,
  fallback: number,
  lo = -Infinity,
  hi = Infinity,
): number => (isFiniteNumber(value) ? clamp(value, lo, hi) : fallback);
const intOr = (
  value: unknown,
  fallback: number,
  lo: number,
  hi: number,
): number =>
  isFiniteNumber(value) ? clamp(Math.trunc(value), lo, hi) : fallback;
const stringOr = (value: unknown, fallback: string): string =>
  typeof value === "string" ? value : fallback;

export function isPictureUrl(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.length <= MAX_PICTURE_URL &&
    PICTURE_URL.test(value)
  );
}

function parsePoints(value: unknown, triples: number | null): number[] | null {
  if (!Array.isArray(value)) return null;
  const count = Math.floor(value.length / 3);
  if (count === 0 || (triples !== null && count < triples)) return null;
  const pts: number[] = [];
  for (let i = 0; i < (triples ?? count) * 3; i++) {
    const v = value[i];
    if (!isFiniteNumber(v)) return null;
    pts.push(
      i % 3 === 2 ? clamp(v, 0, 1) : clamp(v, -COORD_LIMIT, COORD_LIMIT),
    );
  }
  return pts;
}

function parseCrop(value: unknown): Crop | undefined {
  if (!isObject(value)) return undefined;
  const side = (key: string) => numberOr(value[key], 0, 0, 99);
  return { l: side("l"), t: side("t"), r: side("r"), b: side("b") };
}

function parseItem(value: unknown, imgs: Json | null): InkItem | null {
  if (!isObject(value) || typeof value.id !== "string" || value.id === "")
    return null;
  const kind = value.kind;
  const stroke = kind === "pen" || kind === "highlighter";
  if (
    typeof kind !== "string" ||
    !(stroke || kind === "image" || isShape(kind))
  )
    return null;
  const pts = parsePoints(value.pts, stroke ? null : 2);
  if (!pts) return null;
  const image = kind === "image";
  const fallbackColor = image ? "#000000" : "#1B1B1B";
  const item: { -readonly [K in keyof InkItem]: InkItem[K] } = {
    id: value.id,
    kind: kind as ItemKind,
    pts,
    color:
      typeof value.color === "string" && COLOR.test(value.color)
        ? value.color
        : fallbackColor,
    size: image ? 0 : numberOr(value.size, 3, 0, SIZE_LIMIT),
    opacity: numberOr(value.opacity, 1, 0, 1),
  };
  if (kind === "pen")
    item.style = PEN_STYLES.includes(value.style as string)
      ? (value.style as PenStyle)
      : "basic";
  if (
    stroke &&
    Array.isArray(value.ts) &&
    value.ts.length === pts.length / 3 &&
    value.ts.every(isFiniteNumber)
  )
    item.ts = value.ts;
  if (isShape(kind)) {
    if (typeof value.fill === "string" && COLOR.test(value.fill))
      item.fill = value.fill;
    else if (value.fill === null) item.fill = null;
    if (value.fillOpacity !== undefined)
      item.fillOpacity = numberOr(value.fillOpacity, 1, 0, 1);
    if (isFiniteNumber(value.turn) && value.turn !== 0)
      item.turn = value.turn % (2 * Math.PI);
  }
  if (image) {
    const src =
      typeof value.src === "string" && imgs && value.src in imgs
        ? imgs[value.src]
        : value.src;
    if (!isPictureUrl(src)) return null;
    item.src = src;
    const crop = parseCrop(value.crop);
    if (crop) item.crop = crop;
    if (isFiniteNumber(value.rot))
      item.rot = ((Math.trunc(value.rot) % 4) + 4) % 4;
  }
  if (value.locked === true) item.locked = true;
  return item;
}

const parseItems = (value: unknown, imgs: Json | null): InkItem[] =>
  arrayOf(value).flatMap((entry) => parseItem(entry, imgs) ?? []);

function parseSlot(value: unknown): PageSlot {
  if (!isObject(value)) return { s: null };
  const s =
    isFiniteNumber(value.s) && value.s >= 0 ? Math.trunc(value.s) : null;
  const r = intOr(value.r, 0, 0, 3);
  return r ? { s, r } : { s };
}

function parseOrder(value: unknown): InkOrder | undefined {
  if (!isObject(value) || !Array.isArray(value.ids)) return undefined;
  const ids = value.ids.filter((id): id is string => typeof id === "string");
  return { ids, at: intOr(value.at, 0, 0, Number.MAX_SAFE_INTEGER) };
}

function parseLayout(value: unknown): InkLayout | undefined {
  if (
    !isObject(value) ||
    !Array.isArray(value.from) ||
    !Array.isArray(value.to)
  )
    return undefined;
  return { from: value.from.map(parseSlot), to: value.to.map(parseSlot) };
}

function parseAction(
  value: unknown,
  imgs: Json | null,
  first: boolean,
): InkAction | null {
  if (!isObject(value) || typeof value.id !== "string") return null;
  const action: { -readonly [K in keyof InkAction]: InkAction[K] } = {
    id: value.id,
    t: numberOr(value.t, 0),
    kind: ACTION_KINDS.includes(value.kind as string)
      ? (value.kind as ActionKind)
      : "add",
    label: stringOr(value.label, ""),
    add: parseItems(value.add, imgs),
    del: parseItems(value.del, imgs),
  };
  // Only a folded first action stands for the ink before it.
  if (first && value.base === true) action.base = true;
  const pagesDelta = intOr(value.pagesDelta, 0, -100_000, 100_000);
  if (pagesDelta) action.pagesDelta = pagesDelta;
  const order = parseOrder(value.order);
  if (order) action.order = order;
  const layout = parseLayout(value.layout);
  if (layout) action.layout = layout;
  return action;
}

function parseChange(value: unknown): [number, number, string] | null {
  if (!Array.isArray(value) || value.length < 3) return null;
  const [from, to, text] = value as unknown[];
  if (!isFiniteNumber(from) || !isFiniteNumber(to) || typeof text !== "string")
    return null;
  const a = Math.max(0, Math.trunc(from));
  return [a, Math.max(a, Math.trunc(to)), text];
}

function parseOp(value: unknown, imgs: Json | null): RecordingOp | null {
  if (!isObject(value)) return null;
  const t = numberOr(value.t, 0, 0);
  switch (value.k) {
    case "do": {
      const action = parseAction(value.action, imgs, false);
      return action ? { t, k: "do", action } : null;
    }
    case "undo":
    case "redo":
      return { t, k: value.k };
    case "text":
      return {
        t,
        k: "text",
        ch: arrayOf(value.ch).flatMap((c) => {
          const change = parseChange(c);
          return change ? [change] : [];
        }),
      };
    default:
      return null;
  }
}

function parseRecording(value: unknown, imgs: Json | null): Recording | null {
  if (!isObject(value) || typeof value.id !== "string") return null;
  const rec: { -readonly [K in keyof Recording]: Recording[K] } = {
    id: value.id,
    name: stringOr(value.name, "Recording"),
    startedAt: numberOr(value.startedAt, 0),
    duration: numberOr(value.duration, 0, 0),
    baseText: typeof value.baseText === "string" ? value.baseText : null,
    baseAt: intOr(value.baseAt, 0, 0, Number.MAX_SAFE_INTEGER),
    baseFirst: stringOr(value.baseFirst, ""),
    baseKey: stringOr(value.baseKey, ""),
    ops: arrayOf(value.ops).flatMap((op) => parseOp(op, imgs) ?? []),
  };
  if (Array.isArray(value.baseItems))
    rec.baseItems = parseItems(value.baseItems, imgs);
  return rec;
}

/** Reads a history from any value; never throws. */
export function parseInk(value: unknown): InkHistory {
  const raw = isObject(value) ? value : {};
  const imgs = isObject(raw.imgs) ? raw.imgs : null;
  const actions = arrayOf(raw.actions).flatMap(
    (entry, i) => parseAction(entry, imgs, i === 0) ?? [],
  );
  const recordings = arrayOf(raw.recordings).flatMap(
    (entry) => parseRecording(entry, imgs) ?? [],
  );
  const cursor = intOr(raw.cursor, actions.length, 0, actions.length);
  return { v: 1, actions, cursor, recordings };
}
