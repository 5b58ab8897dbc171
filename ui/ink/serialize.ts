/**
 * The written forms of ink: packed with pooled pictures, and the session form.
 * Both are assembled from texts kept per record (records are never changed
 * once committed), so writing a long history again formats only what is new.
 */
import {
  compactInk,
  inkId,
  itemsAt,
  packItem,
  resolveRecording,
} from "./model";
import { readAction, readItem, readRecording, type ItemReader } from "./parse";
import type {
  InkAction,
  InkHistory,
  InkItem,
  Recording,
  RecordingOp,
} from "./types";

export const SESSION_INK_LIMIT = 1_500_000;

export interface SerializedInk {
  readonly v: 1;
  readonly cursor: number;
  readonly recordings: readonly Recording[];
  readonly imgs?: Readonly<Record<string, string>>;
  readonly actions: readonly InkAction[];
}

/** Pictures as written, kept because checking a long data URL again costs a scan of it. */
const writtenPictures = new WeakMap<InkItem, InkItem | null>();

/**
 * Each item as it is written: packed, then checked and ordered exactly as
 * reading it back gives it, so that a written canvas reads back to the same
 * bytes. Null for an item that reading would leave out.
 */
function writtenItem(item: InkItem): InkItem | null {
  if (item.kind !== "image") return readItem(packItem(item));
  let written = writtenPictures.get(item);
  if (written === undefined) {
    written = readItem(packItem(item));
    writtenPictures.set(item, written);
  }
  return written;
}

/** Writes records through the reader; each distinct picture becomes "@n", in order of first appearance. */
class PicturePool {
  readonly keys = new Map<string, string>();

  readonly item: ItemReader = (value) => {
    const item = writtenItem(value as InkItem);
    if (!item || item.src === undefined) return item;
    let key = this.keys.get(item.src);
    if (key === undefined) {
      key = `@${this.keys.size}`;
      this.keys.set(item.src, key);
    }
    return { ...item, src: key };
  };

  action = (action: InkAction, first: boolean): InkAction[] => {
    const written = readAction(action, this.item, first);
    return written ? [written] : [];
  };

  recording = (rec: Recording): Recording[] => {
    const written = readRecording(rec, this.item);
    return written ? [written] : [];
  };

  table(): Record<string, string> | undefined {
    if (this.keys.size === 0) return undefined;
    return Object.fromEntries([...this.keys].map(([src, key]) => [key, src]));
  }
}

export function serializeInk(ink: InkHistory): SerializedInk {
  const pool = new PicturePool();
  const actions = ink.actions.flatMap((action, i) =>
    pool.action(action, i === 0),
  );
  const recordings = ink.recordings.flatMap(pool.recording);
  const imgs = pool.table();
  return {
    v: 1,
    cursor: ink.cursor,
    recordings,
    ...(imgs ? { imgs } : {}),
    actions,
  };
}

const holdsPicture = (action: InkAction): boolean =>
  action.add.some((item) => item.kind === "image") ||
  action.del.some((item) => item.kind === "image");

/** Packed JSON of each action without pictures; false for an action holding one. */
const packedText = new WeakMap<
  InkAction,
  { first: boolean; text: string | false }
>();

function packedActionText(action: InkAction, first: boolean): string | false {
  let entry = packedText.get(action);
  if (entry?.first !== first) {
    const text = holdsPicture(action)
      ? false
      : JSON.stringify(new PicturePool().action(action, first)[0]);
    entry = { first, text };
    packedText.set(action, entry);
  }
  return entry.text;
}

/** The texts of a log last joined, keyed by its first action. */
interface Joined {
  readonly actions: readonly InkAction[];
  readonly text: string;
}

/**
 * The texts of a log's actions joined by commas, reusing the text last
 * joined for a log that only grew since; false when an action has no text.
 * Joining with `+` keeps the long text as a rope, so appending costs nothing.
 */
function joinedTexts(
  cache: WeakMap<InkAction, Joined>,
  actions: readonly InkAction[],
  textOf: (action: InkAction, index: number) => string | false,
): string | false {
  const first = actions[0];
  if (!first) return "";
  const last = cache.get(first);
  const grown =
    !!last &&
    last.actions.length <= actions.length &&
    last.actions.every((action, i) => actions[i] === action);
  let text = grown ? last.text : "";
  for (let i = grown ? last.actions.length : 0; i < actions.length; i++) {
    const actionText = textOf(actions[i]!, i);
    if (actionText === false) return false;
    text = i === 0 ? actionText : `${text},${actionText}`;
  }
  cache.set(first, { actions, text });
  return text;
}

const joinedLogs = new WeakMap<InkAction, Joined>();

export function serializeInkJson(ink: InkHistory): string {
  const actions = joinedTexts(joinedLogs, ink.actions, (action, i) =>
    packedActionText(action, i === 0),
  );
  if (actions === false) return JSON.stringify(serializeInk(ink));
  const pool = new PicturePool();
  const recordings = ink.recordings.flatMap(pool.recording);
  const imgs = pool.table();
  const head = JSON.stringify({
    v: 1,
    cursor: ink.cursor,
    recordings,
    ...(imgs ? { imgs } : {}),
  });
  return `${head.slice(0, -1)},"actions":[${actions}]}`;
}

/** Unpacked JSON of items, actions and recording parts, kept per record. */
const sessionTexts = new WeakMap<object, string>();

function sessionText<T extends object>(record: T, build: (r: T) => string) {
  let text = sessionTexts.get(record);
  if (text === undefined) {
    text = build(record);
    sessionTexts.set(record, text);
  }
  return text;
}

/** Comma-joined texts, as a rope. */
function listText<T extends object>(
  records: readonly T[],
  textOf: (record: T) => string,
): string {
  let text = "";
  for (let i = 0; i < records.length; i++)
    text = i === 0 ? textOf(records[i]!) : `${text},${textOf(records[i]!)}`;
  return text;
}

/** JSON of `head` followed by fields whose values are JSON text already. */
function withFields(
  head: object,
  fields: readonly (readonly [string, string])[],
): string {
  let text = JSON.stringify(head).slice(0, -1);
  for (const [key, value] of fields)
    text += `${text.length > 1 ? "," : ""}"${key}":${value}`;
  return `${text}}`;
}

const itemText = (item: InkItem): string =>
  sessionText(item, (it) => JSON.stringify(it));

const itemsText = (items: readonly InkItem[]): string =>
  `[${listText(items, itemText)}]`;

function actionText(action: InkAction): string {
  return sessionText(action, ({ add, del, ...rest }) =>
    withFields(rest, [
      ["add", itemsText(add)],
      ["del", itemsText(del)],
    ]),
  );
}

const opText = (op: RecordingOp): string =>
  sessionText(op, (o) =>
    o.k === "do"
      ? withFields({ t: o.t, k: o.k }, [["action", actionText(o.action)]])
      : JSON.stringify(o),
  );

const recordingText = (rec: Recording): string =>
  sessionText(rec, ({ baseItems, ops, ...rest }) =>
    withFields(rest, [
      ...(baseItems ? [["baseItems", itemsText(baseItems)] as const] : []),
      ["ops", `[${listText(ops, opText)}]`],
    ]),
  );

function historyText(
  cursor: number,
  recordings: readonly Recording[],
  actions: string,
): string {
  return `{"v":1,"cursor":${cursor},"recordings":[${listText(recordings, recordingText)}],"actions":[${actions}]}`;
}

const sessionLogs = new WeakMap<InkAction, Joined>();

function fullSessionText(ink: InkHistory): string {
  const actions = joinedTexts(sessionLogs, ink.actions, actionText) as string;
  return historyText(ink.cursor, ink.recordings, actions);
}

/** The items visible after a log's first actions and their texts, keyed by its first action. */
interface Visible {
  readonly actions: readonly InkAction[];
  readonly ids: Set<string>;
  readonly items: readonly InkItem[];
  readonly text: string;
}

const visibleLogs = new WeakMap<InkAction, Visible>();

/** Whether the action only puts new items on top: the visible text then just grows. */
const onlyAppends = (action: InkAction, ids: ReadonlySet<string>) =>
  !action.order &&
  action.del.length === 0 &&
  action.add.every((item) => !ids.has(item.id));

/** The visible items and their comma-joined texts, growing the last ones when the log only gained new items on top. */
function visibleItems(ink: InkHistory): Visible {
  const actions = ink.actions.slice(0, Math.max(0, ink.cursor));
  const first = actions[0];
  if (!first) return { actions, ids: new Set(), items: [], text: "" };
  const last = visibleLogs.get(first);
  let grown =
    !!last &&
    last.actions.length <= actions.length &&
    last.actions.every((action, i) => actions[i] === action);
  let text = grown ? last!.text : "";
  const ids = grown ? last!.ids : new Set<string>();
  let items = grown ? [...last!.items] : [];
  for (
    let i = grown ? last!.actions.length : 0;
    grown && i < actions.length;
    i++
  ) {
    const action = actions[i]!;
    if (!onlyAppends(action, ids)) {
      grown = false;
      break;
    }
    for (const item of action.add) {
      ids.add(item.id);
      items.push(item);
      text = text ? `${text},${itemText(item)}` : itemText(item);
    }
  }
  if (!grown) {
    items = [...itemsAt(ink).values()];
    ids.clear();
    for (const item of items) ids.add(item.id);
    text = listText(items, itemText);
  }
  const visible = { actions, ids, items, text };
  visibleLogs.set(first, visible);
  return visible;
}

/** The head of the one "Earlier ink" step a compacted history starts with, without its closing brace. */
function earlierInkHead(): string {
  const head = JSON.stringify({
    id: inkId(),
    t: Date.now(),
    kind: "add",
    label: "Earlier ink",
    base: true,
  });
  return head.slice(0, -1);
}

/** The session text of the history folded into one "Earlier ink" step (as `compactInk` folds it). */
function compactSessionText(ink: InkHistory): string {
  const items = visibleItems(ink).text;
  const recordings = ink.recordings.map((rec) => resolveRecording(ink, rec));
  if (!items) return historyText(0, recordings, "");
  return historyText(
    1,
    recordings,
    `${earlierInkHead()},"add":[${items}],"del":[]}`,
  );
}

function withoutBranch(ink: InkHistory): InkHistory {
  if (!ink.branch) return ink;
  const { branch: _branch, ...rest } = ink;
  return rest;
}

export function sessionInk(
  ink: InkHistory,
  limit = SESSION_INK_LIMIT,
): InkHistory {
  const plain = withoutBranch(ink);
  return fullSessionText(plain).length > limit ? compactInk(plain) : plain;
}

export function sessionInkJson(
  ink: InkHistory,
  limit = SESSION_INK_LIMIT,
): string {
  const plain = withoutBranch(ink);
  const text = fullSessionText(plain);
  return text.length > limit ? compactSessionText(plain) : text;
}

/**
 * A piece of the session form: literal JSON, or the text of one item or
 * action under a key that names that record for the page's lifetime. A
 * worker that keeps the texts by key needs only the texts of new records.
 */
export type InkSegment =
  string | { readonly key: string; readonly text: string };

const segments = new WeakMap<object, { key: string; text: string }>();
let lastSegmentKey = 0;

function keyed<T extends object>(record: T, textOf: (record: T) => string) {
  let segment = segments.get(record);
  if (!segment) {
    segment = { key: (++lastSegmentKey).toString(36), text: textOf(record) };
    segments.set(record, segment);
  }
  return segment;
}

/** Collects segments, joining neighbouring literals. */
class SegmentList {
  readonly out: InkSegment[] = [];

  literal(text: string) {
    const at = this.out.length - 1;
    const last = this.out[at];
    if (typeof last === "string") this.out[at] = last + text;
    else this.out.push(text);
  }

  list<T>(records: readonly T[], each: (record: T) => void) {
    records.forEach((record, i) => {
      if (i > 0) this.literal(",");
      each(record);
    });
  }

  items(items: readonly InkItem[]) {
    this.literal("[");
    this.list(items, (item) => this.out.push(keyed(item, itemText)));
    this.literal("]");
  }

  /** As `withFields`: `head`'s JSON followed by fields written by `fields`. */
  fields(head: object, fields: readonly (readonly [string, () => void])[]) {
    const text = JSON.stringify(head).slice(0, -1);
    this.literal(text);
    fields.forEach(([key, write], i) => {
      this.literal(`${i > 0 || text.length > 1 ? "," : ""}"${key}":`);
      write();
    });
    this.literal("}");
  }

  recording({ baseItems, ops, ...rest }: Recording) {
    this.fields(rest, [
      ...(baseItems
        ? [["baseItems", () => this.items(baseItems)] as const]
        : []),
      [
        "ops",
        () => {
          this.literal("[");
          this.list(ops, (op) =>
            op.k === "do"
              ? this.fields({ t: op.t, k: op.k }, [
                  ["action", () => this.out.push(keyed(op.action, actionText))],
                ])
              : this.literal(opText(op)),
          );
          this.literal("]");
        },
      ],
    ]);
  }

  history(
    cursor: number,
    recordings: readonly Recording[],
    actions: () => void,
  ) {
    this.literal(`{"v":1,"cursor":${cursor},"recordings":[`);
    this.list(recordings, (rec) => this.recording(rec));
    this.literal(`],"actions":[`);
    actions();
    this.literal("]}");
  }
}

/**
 * `sessionInkJson` as segments: joined, they are its text. Building them
 * costs a step per record; only records new since the last call have their
 * texts made.
 */
export function sessionInkSegments(
  ink: InkHistory,
  limit = SESSION_INK_LIMIT,
): InkSegment[] {
  const plain = withoutBranch(ink);
  const list = new SegmentList();
  if (fullSessionText(plain).length <= limit) {
    list.history(plain.cursor, plain.recordings, () =>
      list.list(plain.actions, (action) =>
        list.out.push(keyed(action, actionText)),
      ),
    );
    return list.out;
  }
  const { items } = visibleItems(plain);
  const recordings = plain.recordings.map((rec) =>
    resolveRecording(plain, rec),
  );
  list.history(items.length ? 1 : 0, recordings, () => {
    if (!items.length) return;
    list.literal(`${earlierInkHead()},"add":`);
    list.items(items);
    list.literal(`,"del":[]}`);
  });
  return list.out;
}
