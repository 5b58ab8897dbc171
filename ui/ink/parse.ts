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
import { COORD_LIMIT, MAX_PAGES, isShape } from "./types";
import { pictureFits } from "./pictureSize";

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
type Mutable<T> = { -readonly [K in keyof T]: T[K] };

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

/** A picture data URL of an accepted type whose header names a size a canvas takes. */
export function isPictureUrl(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.length <= MAX_PICTURE_URL &&
    PICTURE_URL.test(value) &&
    pictureFits(value)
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

/**
 * An item with its fields in the one order every item is written in (that of
 * the item record), so that a written item reads back to the same text.
 */
export function readItem(
  value: unknown,
  imgs: Json | null = null,
): InkItem | null {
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
  let src: string | undefined;
  if (image) {
    const named =
      typeof value.src === "string" && imgs && value.src in imgs
        ? imgs[value.src]
        : value.src;
    if (!isPictureUrl(named)) return null;
    src = named;
  }
  const item: Partial<Mutable<InkItem>> = {
    id: value.id,
    kind: kind as ItemKind,
  };
  if (kind === "pen")
    item.style = PEN_STYLES.includes(value.style as string)
      ? (value.style as PenStyle)
      : "basic";
  item.pts = pts;
  if (
    stroke &&
    Array.isArray(value.ts) &&
    value.ts.length === pts.length / 3 &&
    value.ts.every(isFiniteNumber)
  )
    item.ts = value.ts;
  item.color =
    typeof value.color === "string" && COLOR.test(value.color)
      ? value.color
      : image
        ? "#000000"
        : "#1B1B1B";
  item.size = image ? 0 : numberOr(value.size, 3, 0, SIZE_LIMIT);
  item.opacity = numberOr(value.opacity, 1, 0, 1);
  if (isShape(kind)) {
    if (typeof value.fill === "string" && COLOR.test(value.fill))
      item.fill = value.fill;
    else if (value.fill === null) item.fill = null;
    if (value.fillOpacity !== undefined)
      item.fillOpacity = numberOr(value.fillOpacity, 1, 0, 1);
    const turn = isFiniteNumber(value.turn) ? value.turn % (2 * Math.PI) : 0;
    if (turn !== 0) item.turn = turn;
  }
  if (image) {
    item.src = src;
    const crop = parseCrop(value.crop);
    if (crop) item.crop = crop;
    if (isFiniteNumber(value.rot))
      item.rot = ((Math.trunc(value.rot) % 4) + 4) % 4;
  }
  if (value.locked === true) item.locked = true;
  return item as InkItem;
}

/** Reads one item, or null to leave it out. */
export type ItemReader = (value: unknown) => InkItem | null;

const parseItems = (value: unknown, read: ItemReader): InkItem[] =>
  arrayOf(value).flatMap((entry) => read(entry) ?? []);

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

/** A layout names one slot per page, so it never holds more than a canvas has pages. */
function parseLayout(value: unknown): InkLayout | undefined {
  if (
    !isObject(value) ||
    !Array.isArray(value.from) ||
    !Array.isArray(value.to)
  )
    return undefined;
  const slots = (list: unknown[]) => list.slice(0, MAX_PAGES).map(parseSlot);
  return { from: slots(value.from), to: slots(value.to) };
}

/** An action with `add` and `del` last, as it is written. */
export function readAction(
  value: unknown,
  read: ItemReader,
  first: boolean,
): InkAction | null {
  if (!isObject(value) || typeof value.id !== "string") return null;
  const action: Partial<Mutable<InkAction>> = {
    id: value.id,
    t: numberOr(value.t, 0),
    kind: ACTION_KINDS.includes(value.kind as string)
      ? (value.kind as ActionKind)
      : "add",
    label: stringOr(value.label, ""),
  };
  // Only a folded first action stands for the ink before it.
  if (first && value.base === true) action.base = true;
  const pagesDelta = intOr(value.pagesDelta, 0, 1 - MAX_PAGES, MAX_PAGES - 1);
  if (pagesDelta) action.pagesDelta = pagesDelta;
  const order = parseOrder(value.order);
  if (order) action.order = order;
  const layout = parseLayout(value.layout);
  if (layout) action.layout = layout;
  action.add = parseItems(value.add, read);
  action.del = parseItems(value.del, read);
  return action as InkAction;
}

function parseChange(value: unknown): [number, number, string] | null {
  if (!Array.isArray(value) || value.length < 3) return null;
  const [from, to, text] = value as unknown[];
  if (!isFiniteNumber(from) || !isFiniteNumber(to) || typeof text !== "string")
    return null;
  const a = Math.max(0, Math.trunc(from));
  return [a, Math.max(a, Math.trunc(to)), text];
}

function parseOp(value: unknown, read: ItemReader): RecordingOp | null {
  if (!isObject(value)) return null;
  const t = numberOr(value.t, 0, 0);
  switch (value.k) {
    case "do": {
      const action = readAction(value.action, read, false);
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

export function readRecording(
  value: unknown,
  read: ItemReader,
): Recording | null {
  if (!isObject(value) || typeof value.id !== "string") return null;
  const rec: Partial<Mutable<Recording>> = {
    id: value.id,
    name: stringOr(value.name, "Recording"),
    startedAt: numberOr(value.startedAt, 0),
    duration: numberOr(value.duration, 0, 0),
    baseText: typeof value.baseText === "string" ? value.baseText : null,
    baseAt: intOr(value.baseAt, 0, 0, Number.MAX_SAFE_INTEGER),
    baseFirst: stringOr(value.baseFirst, ""),
    baseKey: stringOr(value.baseKey, ""),
  };
  if (Array.isArray(value.baseItems))
    rec.baseItems = parseItems(value.baseItems, read);
  rec.ops = arrayOf(value.ops).flatMap((op) => parseOp(op, read) ?? []);
  return rec as Recording;
}

/** Reads a history from any value; never throws. */
export function parseInk(value: unknown): InkHistory {
  const raw = isObject(value) ? value : {};
  const imgs = isObject(raw.imgs) ? raw.imgs : null;
  const read: ItemReader = (entry) => readItem(entry, imgs);
  const actions = arrayOf(raw.actions).flatMap(
    (entry, i) => readAction(entry, read, i === 0) ?? [],
  );
  const recordings = arrayOf(raw.recordings).flatMap(
    (entry) => readRecording(entry, read) ?? [],
  );
  const cursor = intOr(raw.cursor, actions.length, 0, actions.length);
  return { v: 1, actions, cursor, recordings };
}
