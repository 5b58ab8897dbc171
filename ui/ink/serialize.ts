/** The written forms of ink: packed with pooled pictures, and the session form. */
import { compactInk, packItem } from "./model";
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

/** Replaces each distinct picture by "@n", in order of first appearance. */
class PicturePool {
  readonly keys = new Map<string, string>();

  item = (item: InkItem): InkItem => {
    const packed = packItem(item);
    if (item.kind !== "image" || item.src === undefined) return packed;
    let key = this.keys.get(item.src);
    if (key === undefined) {
      key = `@${this.keys.size}`;
      this.keys.set(item.src, key);
    }
    return { ...packed, src: key };
  };

  action = (action: InkAction): InkAction => {
    const { add, del, ...rest } = action;
    return { ...rest, add: add.map(this.item), del: del.map(this.item) };
  };

  recording = (rec: Recording): Recording => {
    const ops = rec.ops.map((op): RecordingOp =>
      op.k === "do" ? { ...op, action: this.action(op.action) } : op,
    );
    return rec.baseItems
      ? { ...rec, baseItems: rec.baseItems.map(this.item), ops }
      : { ...rec, ops };
  };

  table(): Record<string, string> | undefined {
    if (this.keys.size === 0) return undefined;
    return Object.fromEntries([...this.keys].map(([src, key]) => [key, src]));
  }
}

export function serializeInk(ink: InkHistory): SerializedInk {
  const pool = new PicturePool();
  const actions = ink.actions.map(pool.action);
  const recordings = ink.recordings.map(pool.recording);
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
const packedText = new WeakMap<InkAction, string | false>();

function packedActionText(action: InkAction): string | false {
  let text = packedText.get(action);
  if (text === undefined) {
    text = holdsPicture(action)
      ? false
      : JSON.stringify(new PicturePool().action(action));
    packedText.set(action, text);
  }
  return text;
}

/**
 * The joined action texts last written for a log, keyed by its first action:
 * a log that only grew since then appends its new actions to that text.
 */
const joinedLogs = new WeakMap<
  InkAction,
  { actions: readonly InkAction[]; text: string }
>();

function joinedActionTexts(actions: readonly InkAction[]): string | false {
  const first = actions[0];
  if (!first) return "";
  const last = joinedLogs.get(first);
  const grown =
    !!last &&
    last.actions.length <= actions.length &&
    last.actions.every((action, i) => actions[i] === action);
  let text = grown ? last.text : "";
  for (let i = grown ? last.actions.length : 0; i < actions.length; i++) {
    const actionText = packedActionText(actions[i]!);
    if (actionText === false) return false;
    text = text ? `${text},${actionText}` : actionText;
  }
  joinedLogs.set(first, { actions, text });
  return text;
}

export function serializeInkJson(ink: InkHistory): string {
  const actions = joinedActionTexts(ink.actions);
  if (actions === false) return JSON.stringify(serializeInk(ink));
  const pool = new PicturePool();
  const recordings = ink.recordings.map(pool.recording);
  const imgs = pool.table();
  const head = JSON.stringify({
    v: 1,
    cursor: ink.cursor,
    recordings,
    ...(imgs ? { imgs } : {}),
  });
  return `${head.slice(0, -1)},"actions":[${actions}]}`;
}

const sessionText = new WeakMap<InkAction, string>();

function sessionActionText(action: InkAction): string {
  let text = sessionText.get(action);
  if (text === undefined) {
    const { add, del, ...rest } = action;
    text = JSON.stringify({ ...rest, add, del });
    sessionText.set(action, text);
  }
  return text;
}

function plainInkJson(ink: InkHistory): string {
  const head = JSON.stringify({
    v: 1,
    cursor: ink.cursor,
    recordings: ink.recordings,
  });
  return `${head.slice(0, -1)},"actions":[${ink.actions.map(sessionActionText).join(",")}]}`;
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
  return plainInkJson(plain).length > limit ? compactInk(plain) : plain;
}

export function sessionInkJson(
  ink: InkHistory,
  limit = SESSION_INK_LIMIT,
): string {
  const plain = withoutBranch(ink);
  const text = plainInkJson(plain);
  return text.length > limit ? plainInkJson(compactInk(plain)) : text;
}
