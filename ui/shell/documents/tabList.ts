/**
 * Changes of the strip and the split view as pure functions of the state:
 * each returns the changed keys, or null when nothing changes.
 */
import { pathsEqual, untitledExtension, untitledTitle } from "./fileNames";
import {
  createTab,
  isDirty,
  isEmptyUntitled,
  newTabId,
  type TabRecord,
} from "./tabRecord";

export const MAX_PANES = 3;

export interface StripState {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
}

export type StripPatch = Partial<StripState>;

export interface ClosePlan {
  readonly patch: StripPatch;
  /** Where the next active tab lies; null when the closed tab was not active. */
  readonly slideFrom: "left" | "right" | null;
}

export function closeTabPlan(state: StripState, id: string): ClosePlan | null {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return null;
  const rest = state.tabs.filter((tab) => tab.id !== id);
  if (rest.length === 0) {
    const fresh = createTab({ title: untitledTitle([]) });
    return { patch: { tabs: [fresh], activeId: fresh.id }, slideFrom: "right" };
  }
  if (state.activeId !== id) return { patch: { tabs: rest }, slideFrom: null };
  // The right neighbour takes the closed tab's place, else the left one.
  const next = rest[index] ?? rest[index - 1] ?? rest[0];
  const nextIndex = state.tabs.findIndex((tab) => tab.id === next?.id);
  return {
    patch: { tabs: rest, activeId: next?.id ?? null },
    slideFrom: nextIndex < index ? "left" : "right",
  };
}

export function moveTabPatch(
  state: StripState,
  id: string,
  targetId: string,
): StripPatch | null {
  const from = state.tabs.findIndex((tab) => tab.id === id);
  const to = state.tabs.findIndex((tab) => tab.id === targetId);
  if (from < 0 || to < 0 || from === to) return null;
  const tabs = [...state.tabs];
  const [moved] = tabs.splice(from, 1);
  if (!moved) return null;
  tabs.splice(to, 0, moved);
  return { tabs };
}

export interface AdoptPlan {
  readonly patch: StripPatch;
  /**
   * The incoming tab's file is open here with unsaved changes too: the
   * incoming text came in without its file, titled like an untitled tab.
   */
  readonly unbound: string | null;
}

function insertAt(
  state: StripState,
  tab: TabRecord,
  index: number | undefined,
): StripPatch {
  const only = state.tabs.length === 1 ? state.tabs[0] : undefined;
  if (only && isEmptyUntitled(only)) return { tabs: [tab], activeId: tab.id };
  const at = Math.min(
    Math.max(0, Math.trunc(index ?? state.tabs.length)),
    state.tabs.length,
  );
  const tabs = [...state.tabs];
  tabs.splice(at, 0, tab);
  return { tabs, activeId: tab.id };
}

/**
 * Takes in a tab handed over from another window. One file never gets two
 * editable buffers here: a clean incoming tab only activates the open one;
 * a dirty one replaces a clean open tab of its file, and comes in without
 * its file when the open tab has unsaved changes as well.
 */
export function adoptTabPlan(
  state: StripState,
  incoming: TabRecord,
  index?: number,
): AdoptPlan {
  // The id travels with the tab: an untitled tab's pasted images are kept
  // under it, and its first Save As moves them from there. Only an id this
  // window already uses is replaced.
  const taken = state.tabs.some((candidate) => candidate.id === incoming.id);
  const tab: TabRecord = taken ? { ...incoming, id: newTabId() } : incoming;
  const open =
    incoming.path === null
      ? undefined
      : state.tabs.find(
          (candidate) =>
            candidate.path !== null &&
            pathsEqual(candidate.path, incoming.path ?? ""),
        );
  if (!open) return { patch: insertAt(state, tab, index), unbound: null };
  // The same text is already here: nothing to take in.
  if (!isDirty(incoming) || open.content === incoming.content)
    return { patch: { activeId: open.id }, unbound: null };
  if (!isDirty(open)) {
    return {
      patch: {
        tabs: state.tabs.map((candidate) =>
          candidate.id === open.id ? tab : candidate,
        ),
        panes: state.panes.map((id) => (id === open.id ? tab.id : id)),
        activeId: tab.id,
      },
      unbound: null,
    };
  }
  const {
    fileIdentity: _identity,
    missing: _missing,
    changedOnDisk: _changed,
    ...rest
  } = tab;
  const title = untitledTitle(
    state.tabs,
    untitledExtension(tab.format, tab.lang),
  );
  // The saved text was the file's: without the file, all of it is unsaved.
  const loose: TabRecord = { ...rest, path: null, title, savedContent: "" };
  return { patch: insertAt(state, loose, index), unbound: title };
}

/** The tabs that split decisions start from. */
export function currentPaneSet(state: StripState): readonly string[] {
  const active = state.tabs.find((tab) => tab.id === state.activeId);
  if (!active || active.format === "pdfbuild") return [];
  if (state.panes.length >= 2 && state.panes.includes(active.id))
    return state.panes;
  return [active.id];
}

export function canSplitIn(state: StripState, id: string): boolean {
  const set = currentPaneSet(state);
  const tab = state.tabs.find((candidate) => candidate.id === id);
  return (
    set.length > 0 &&
    set.length < MAX_PANES &&
    !set.includes(id) &&
    tab !== undefined &&
    tab.format !== "pdfbuild"
  );
}

export function splitTabPatch(
  state: StripState,
  id: string,
  index: number,
): StripPatch | null {
  if (!canSplitIn(state, id)) return null;
  const panes = [...currentPaneSet(state)];
  panes.splice(Math.min(Math.max(0, Math.trunc(index)), panes.length), 0, id);
  return { panes, paneSizes: [], activeId: id };
}

export function swapPanePatch(
  state: StripState,
  id: string,
  delta: -1 | 1,
): StripPatch | null {
  const from = state.panes.indexOf(id);
  const to = from + delta;
  if (from < 0 || to < 0 || to >= state.panes.length) return null;
  const panes = [...state.panes];
  [panes[from], panes[to]] = [panes[to] ?? id, id];
  let paneSizes = state.paneSizes;
  if (paneSizes.length === panes.length) {
    const sizes = [...paneSizes];
    [sizes[from], sizes[to]] = [sizes[to] ?? 0, sizes[from] ?? 0];
    paneSizes = sizes;
  }
  return { panes, paneSizes };
}

export function closePanePatch(
  state: StripState,
  id: string,
): StripPatch | null {
  const index = state.panes.indexOf(id);
  if (index < 0) return null;
  const panes = state.panes.filter((pane) => pane !== id);
  const activeId =
    state.activeId === id
      ? (panes[index] ?? panes[panes.length - 1] ?? id)
      : state.activeId;
  return { panes, paneSizes: [], activeId };
}
