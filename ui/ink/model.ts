/** Pure operations on ink histories: ids, replaying actions, folding and recording bases. */
import type { InkAction, InkHistory, InkItem, Recording } from "./types";

export function emptyInk(): InkHistory {
  return { v: 1, actions: [], cursor: 0, recordings: [] };
}

export function hasInk(ink: InkHistory | null | undefined): boolean {
  return !!ink && (ink.actions.length > 0 || ink.recordings.length > 0);
}

let idCounter = 0;

export function inkId(): string {
  const random = Array.from({ length: 3 }, () =>
    Math.floor(Math.random() * 36).toString(36),
  ).join("");
  return `i${Date.now().toString(36)}${(idCounter++).toString(36)}${random}`;
}

/** Applies one action to the ordered map in place. */
export function applyAction(
  map: Map<string, InkItem>,
  action: InkAction,
): void {
  if (action.order) {
    const listed = new Set(action.order.ids);
    const moved: InkItem[] = [];
    const others: InkItem[] = [];
    for (const item of map.values())
      (listed.has(item.id) ? moved : others).push(item);
    const at = Math.max(0, Math.min(others.length, action.order.at));
    // Rebuilt in order rather than spliced: spreading thousands of items into a call overflows the stack.
    map.clear();
    for (const item of others.slice(0, at)) map.set(item.id, item);
    for (const item of moved) map.set(item.id, item);
    for (const item of others.slice(at)) map.set(item.id, item);
  }
  const added = new Set(action.add.map((item) => item.id));
  for (const item of action.del) if (!added.has(item.id)) map.delete(item.id);
  // Map.set keeps the position of an existing key, so re-added items keep their place.
  for (const item of action.add) map.set(item.id, item);
}

export function itemsAt(
  ink: InkHistory | null | undefined,
  cursor: number = ink?.cursor ?? 0,
): Map<string, InkItem> {
  const map = new Map<string, InkItem>();
  if (!ink) return map;
  const end = Math.min(cursor, ink.actions.length);
  for (let i = 0; i < end; i++) applyAction(map, ink.actions[i]!);
  return map;
}

/** Positions to 0.1 unit, pressure to 0.01: dividing gives the shortest decimal text. */
export function packItem(item: InkItem): InkItem {
  const pts = item.pts.map((value, i) =>
    i % 3 === 2 ? Math.round(value * 100) / 100 : Math.round(value * 10) / 10,
  );
  return { ...item, pts };
}

export function earlierInkAction(
  items: readonly InkItem[],
  t: number,
): InkAction {
  return {
    id: inkId(),
    t,
    kind: "add",
    label: "Earlier ink",
    add: items,
    del: [],
    base: true,
  };
}

export function compactInk(ink: InkHistory): InkHistory {
  const items = [...itemsAt(ink).values()];
  return {
    v: 1,
    actions: items.length ? [earlierInkAction(items, Date.now())] : [],
    cursor: items.length ? 1 : 0,
    recordings: ink.recordings.map((rec) => resolveRecording(ink, rec)),
  };
}

function baseIsValid(ink: InkHistory, rec: Recording): boolean {
  if (rec.baseAt === 0) return true;
  return (
    ink.actions.length >= rec.baseAt &&
    ink.actions[0]?.id === rec.baseFirst &&
    ink.actions[rec.baseAt - 1]?.id === rec.baseKey
  );
}

export function resolveRecording(ink: InkHistory, rec: Recording): Recording {
  if (rec.baseItems) return rec;
  const baseItems = baseIsValid(ink, rec)
    ? [...itemsAt(ink, rec.baseAt).values()]
    : [];
  return { ...rec, baseItems };
}

/** Gives recordings whose base the new history no longer holds their items from the old one. */
export function pinRecordingBases(
  old: InkHistory,
  next: InkHistory,
): InkHistory {
  let changed = false;
  const recordings = next.recordings.map((rec) => {
    if (rec.baseItems || baseIsValid(next, rec)) return rec;
    changed = true;
    return resolveRecording(old, rec);
  });
  return changed ? { ...next, recordings } : next;
}
