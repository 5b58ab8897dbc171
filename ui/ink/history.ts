/**
 * The undoable operations on a canvas tab's ink, as pure functions from the
 * tab's ink state to the next one. The document store exposes each as the
 * action of the same name (`commitInk`, `undoInk`, `redoInk`, `jumpInk`,
 * `updateInkItems`, `restackInk`), adding what only it knows: the tab lookup,
 * the running recording and the selection.
 */
import { bounds, pageCount, polyOf } from "./geometry";
import { earlierInkAction, inkId, itemsAt, pinRecordingBases } from "./model";
import type {
  ActionKind,
  CanvasSpec,
  InkAction,
  InkHistory,
  InkItem,
  InkLayout,
  InkOrder,
  PageSlot,
  Point,
  Rect,
} from "./types";
import { MAX_PAGES } from "./types";

/** The fields of a tab record that ink operations read and replace. */
export interface TabInk {
  readonly ink: InkHistory;
  readonly inkRev: number;
  readonly canvas?: CanvasSpec | null;
}

export interface InkChange {
  readonly kind: ActionKind;
  readonly label: string;
  readonly add: readonly InkItem[];
  readonly del: readonly InkItem[];
  readonly pagesDelta?: number;
  readonly order?: InkOrder;
  readonly layout?: InkLayout;
}

export interface InkStepOptions {
  /** A recording runs on this tab: the log is not trimmed under it. */
  readonly recording?: boolean;
  readonly now?: number;
}

export interface InkStep<T extends TabInk> {
  readonly tab: T;
  /** The action committed, undone or redone. */
  readonly action: InkAction;
}

export const TRIM_ABOVE = 400;
export const TRIM_FOLD = 200;

/** The page count after adding `delta` pages: at least one, at most `MAX_PAGES`. */
const pagesAfter = (pages: number, delta: number): number =>
  Math.max(1, Math.min(MAX_PAGES, pages + delta));

function withPages(
  canvas: CanvasSpec | null | undefined,
  delta: number,
  layout?: readonly PageSlot[],
) {
  if (!canvas || (!delta && !layout)) return canvas;
  const next: CanvasSpec = {
    ...canvas,
    pages: pagesAfter(pageCount(canvas), delta),
  };
  return layout && next.pdf ? { ...next, pdf: { ...next.pdf, layout } } : next;
}

function replaced<T extends TabInk>(
  tab: T,
  ink: InkHistory,
  canvas = tab.canvas,
): T {
  const next = { ...tab, ink, inkRev: tab.inkRev + 1 };
  return canvas === tab.canvas ? next : { ...next, canvas };
}

/** Folds the oldest actions of a long log into one "Earlier ink" action. */
export function trimInk(ink: InkHistory): InkHistory {
  if (ink.actions.length <= TRIM_ABOVE || ink.cursor <= TRIM_FOLD) return ink;
  const base = earlierInkAction(
    [...itemsAt(ink, TRIM_FOLD).values()],
    ink.actions[0]!.t,
  );
  const shift = TRIM_FOLD - 1;
  const trimmed: InkHistory = {
    v: 1,
    actions: [base, ...ink.actions.slice(TRIM_FOLD)],
    cursor: ink.cursor - shift,
    recordings: ink.recordings,
    ...(ink.branch && ink.branch.at >= TRIM_FOLD
      ? { branch: { at: ink.branch.at - shift, actions: ink.branch.actions } }
      : {}),
  };
  // Recordings based inside the folded part get their items from the untrimmed log first.
  return pinRecordingBases(ink, trimmed);
}

/** Commits one action; null when the change is empty. */
export function commitInk<T extends TabInk>(
  tab: T,
  change: InkChange,
  options: InkStepOptions = {},
): InkStep<T> | null {
  const { kind, label, add, del, order, layout } = change;
  // The step records the pages it really added or removed, so undoing it at the limit restores the count.
  const wanted = Math.trunc(change.pagesDelta ?? 0) || 0;
  const pages = tab.canvas ? pageCount(tab.canvas) : 1;
  const pagesDelta = tab.canvas
    ? pagesAfter(pages, wanted) - pages
    : Math.max(1 - MAX_PAGES, Math.min(MAX_PAGES - 1, wanted));
  if (!add.length && !del.length && !pagesDelta && !order && !layout)
    return null;
  const action: InkAction = {
    id: inkId(),
    t: options.now ?? Date.now(),
    kind,
    label,
    add,
    del,
    ...(pagesDelta ? { pagesDelta } : {}),
    ...(order ? { order } : {}),
    ...(layout ? { layout } : {}),
  };
  const old = tab.ink;
  const tail = old.actions.slice(old.cursor);
  let ink: InkHistory = {
    v: 1,
    actions: [...old.actions.slice(0, old.cursor), action],
    cursor: old.cursor + 1,
    recordings: old.recordings,
    ...(tail.length ? { branch: { at: old.cursor, actions: tail } } : {}),
  };
  ink = pinRecordingBases(old, ink);
  if (!options.recording) ink = trimInk(ink);
  return {
    tab: replaced(tab, ink, withPages(tab.canvas, pagesDelta, layout?.to)),
    action,
  };
}

function undoFloor(ink: InkHistory): number {
  return ink.actions[0]?.base ? 1 : 0;
}

export function undoInk<T extends TabInk>(tab: T): InkStep<T> | null {
  const old = tab.ink;
  if (old.cursor <= undoFloor(old)) return null;
  const r = old.cursor - 1;
  const action = old.actions[r]!;
  const branch = old.branch;
  const ink: InkHistory =
    branch && branch.at === r && old.actions.length === r + 1
      ? {
          v: 1,
          actions: [...old.actions.slice(0, r), ...branch.actions],
          cursor: r,
          recordings: old.recordings,
        }
      : { ...old, cursor: r };
  const canvas = withPages(
    tab.canvas,
    -(action.pagesDelta ?? 0),
    action.layout?.from,
  );
  return { tab: replaced(tab, ink, canvas), action };
}

export function redoInk<T extends TabInk>(tab: T): InkStep<T> | null {
  const old = tab.ink;
  const action = old.actions[old.cursor];
  if (!action) return null;
  const { branch: _branch, ...rest } = old;
  const ink: InkHistory = { ...rest, cursor: old.cursor + 1 };
  const canvas = withPages(
    tab.canvas,
    action.pagesDelta ?? 0,
    action.layout?.to,
  );
  return { tab: replaced(tab, ink, canvas), action };
}

export interface InkJump<T extends TabInk> {
  readonly tab: T;
  /** One entry per step passed, to report to a running recording. */
  readonly steps: readonly ("undo" | "redo")[];
}

/** Moves the cursor to n, passing over the actions in between; null when it stays. */
export function jumpInk<T extends TabInk>(
  tab: T,
  n: number,
): InkJump<T> | null {
  const old = tab.ink;
  const target = Math.max(
    undoFloor(old),
    Math.min(old.actions.length, Math.trunc(n)),
  );
  if (target === old.cursor || !Number.isFinite(target)) return null;
  const forward = target > old.cursor;
  const passed = forward
    ? old.actions.slice(old.cursor, target)
    : old.actions.slice(target, old.cursor);
  const delta = passed.reduce((sum, a) => sum + (a.pagesDelta ?? 0), 0);
  const layouts = passed.filter((a) => a.layout).map((a) => a.layout!);
  const layout = forward ? layouts[layouts.length - 1]?.to : layouts[0]?.from;
  const { branch: _branch, ...rest } = old;
  const canvas = withPages(tab.canvas, forward ? delta : -delta, layout);
  return {
    tab: replaced(tab, { ...rest, cursor: target }, canvas),
    steps: passed.map(() => (forward ? "redo" : "undo")),
  };
}

/** The change that made the newest action, so a quick repeat can rewrite it. */
export interface LastItemUpdate {
  readonly key: string;
  readonly t: number;
  readonly actionId: string;
}

export const UPDATE_MERGE_MS = 1000;

export interface ItemUpdate {
  readonly ids: readonly string[];
  readonly change: (item: InkItem) => InkItem;
  readonly label: string;
  /** Changes of the same key within a second merge into one step; null never merges. */
  readonly key: string | null;
}

export interface InkItemsStep<T extends TabInk> extends InkStep<T> {
  readonly last: LastItemUpdate | null;
}

export function updateInkItems<T extends TabInk>(
  tab: T,
  update: ItemUpdate,
  last: LastItemUpdate | null,
  options: InkStepOptions = {},
): InkItemsStep<T> | null {
  const now = options.now ?? Date.now();
  const ink = tab.ink;
  const newest = ink.actions[ink.cursor - 1];
  const merge =
    update.key !== null &&
    last?.key === update.key &&
    now - last.t <= UPDATE_MERGE_MS &&
    ink.cursor === ink.actions.length &&
    newest?.id === last.actionId;
  if (merge && newest) {
    const action: InkAction = {
      ...newest,
      t: now,
      add: newest.del.map(update.change),
    };
    const next: InkHistory = {
      ...ink,
      actions: [...ink.actions.slice(0, -1), action],
    };
    return {
      tab: replaced(tab, next),
      action,
      last: { key: update.key!, t: now, actionId: action.id },
    };
  }
  const visible = itemsAt(ink);
  const del = update.ids.flatMap((id) => visible.get(id) ?? []);
  const step = commitInk(
    tab,
    { kind: "move", label: update.label, add: del.map(update.change), del },
    { ...options, now },
  );
  if (!step) return null;
  const key = update.key;
  return {
    ...step,
    last: key === null ? null : { key, t: now, actionId: step.action.id },
  };
}

export type LayerDirection = "forward" | "backward" | "front" | "back";

export const RESTACK_LABELS: Readonly<Record<LayerDirection, string>> = {
  forward: "Bring forward",
  backward: "Send backward",
  front: "Bring to front",
  back: "Send to back",
};

function overlapBox(item: InkItem): Rect | null {
  return bounds([polyOf(item)], item.size / 2);
}

function overlaps(a: Rect | null, b: Rect | null): boolean {
  return (
    !!a &&
    !!b &&
    a.x <= b.x + b.w &&
    b.x <= a.x + a.w &&
    a.y <= b.y + b.h &&
    b.y <= a.y + a.h
  );
}

/** Where the listed items land among the others, or null when nothing would move. */
export function planLayerMove(
  items: readonly InkItem[],
  ids: readonly string[],
  direction: LayerDirection,
): InkOrder | null {
  const chosen = new Set(ids);
  const positions = items.flatMap((item, i) =>
    chosen.has(item.id) ? [i] : [],
  );
  if (!positions.length) return null;
  const selected = positions.map((i) => items[i]!);
  const boxes = selected.map(overlapBox);
  const touches = (item: InkItem) =>
    boxes.some((box) => overlaps(box, overlapBox(item)));
  const rest: { item: InkItem; index: number }[] = [];
  items.forEach((item, index) => {
    if (!chosen.has(item.id)) rest.push({ item, index });
  });
  let at: number | null;
  if (direction === "front") at = rest.length;
  else if (direction === "back") at = 0;
  else if (direction === "forward") {
    const top = positions[positions.length - 1]!;
    const k = rest.findIndex((r) => r.index > top && touches(r.item));
    at = k < 0 ? null : k + 1;
  } else {
    const low = positions[0]!;
    let k = -1;
    for (let j = rest.length - 1; j >= 0; j--)
      if (rest[j]!.index < low && touches(rest[j]!.item)) {
        k = j;
        break;
      }
    at = k < 0 ? null : k;
  }
  if (at === null) return null;
  const contiguous =
    positions[positions.length - 1]! - positions[0]! === positions.length - 1;
  // The rest items below the block decide where it currently stands.
  if (contiguous && at === positions[0]) return null;
  return { ids: selected.map((item) => item.id), at };
}

export function layerState(
  items: readonly InkItem[],
  ids: readonly string[],
): { backward: boolean; forward: boolean } {
  return {
    backward: planLayerMove(items, ids, "backward") !== null,
    forward: planLayerMove(items, ids, "forward") !== null,
  };
}

export function restackInk<T extends TabInk>(
  tab: T,
  ids: readonly string[],
  direction: LayerDirection,
  options: InkStepOptions = {},
): InkStep<T> | null {
  const order = planLayerMove([...itemsAt(tab.ink).values()], ids, direction);
  if (!order) return null;
  return commitInk(
    tab,
    {
      kind: "order",
      label: RESTACK_LABELS[direction],
      add: [],
      del: [],
      order,
    },
    options,
  );
}

export interface InkSelection {
  readonly selection: readonly string[];
  readonly lasso: readonly Point[] | null;
}

/**
 * The selection after undoing or redoing `action`: a moved selection follows
 * the items it held (with its lasso when they all moved alike); null clears it.
 */
export function selectionAfterStep(
  action: InkAction,
  undo: boolean,
  current: InkSelection,
): InkSelection | null {
  const removed = undo ? action.add : action.del;
  const placed = undo ? action.del : action.add;
  if (
    action.kind !== "move" ||
    !removed.length ||
    removed.length !== placed.length ||
    !current.lasso
  )
    return null;
  const ids = new Set(current.selection);
  if (ids.size !== removed.length || !removed.every((item) => ids.has(item.id)))
    return null;
  const selection = placed.map((item) => item.id);
  const offsets = removed.map((before) => {
    const after = placed.find((item) => item.id === before.id) ?? before;
    const a = polyOf(before);
    const b = polyOf(after);
    return [a, b] as const;
  });
  const first = offsets[0]!;
  const dx = (first[1][0]?.[0] ?? 0) - (first[0][0]?.[0] ?? 0);
  const dy = (first[1][0]?.[1] ?? 0) - (first[0][0]?.[1] ?? 0);
  const near = (p: Point | undefined, q: Point | undefined) =>
    !!p &&
    !!q &&
    Math.abs(q[0] - p[0] - dx) <= 0.01 &&
    Math.abs(q[1] - p[1] - dy) <= 0.01;
  const uniform = offsets.every(
    ([a, b]) => near(a[0], b[0]) && near(a[a.length - 1], b[b.length - 1]),
  );
  return {
    selection,
    lasso: uniform
      ? current.lasso.map(([x, y]) => [x + dx, y + dy] as const)
      : null,
  };
}
