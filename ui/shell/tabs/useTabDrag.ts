/**
 * The drag gesture of a tab: a press that moves 4 px starts it; along the
 * strip the tab reorders, away from it the tab detaches, shows the ghost
 * window, and on release splits the document area or moves to another
 * window through the host. A tab leaves this window only once the host has
 * said another window took it ("adopted") or a new one was opened ("new").
 */
import { useCallback, useRef, useState, type RefObject } from "react";
import {
  destroyWindow,
  dropTab,
  ghostStart,
  ghostStop,
  isMainWindow,
} from "../host/bridge";
import { canSplitIn, currentPaneSet } from "../documents/tabList";
import { isDirty, type TabRecord } from "../documents/tabRecord";
import { useDocumentStore, type DocumentStore } from "../store";
import {
  clampOffset,
  DETACHED_DOWN_PX,
  DETACHED_UP_PX,
  isDetached,
  movedEnough,
  paneFractions,
  splitSlot,
  targetIndex,
  type Point,
  type Slot,
} from "./dragGeometry";
import { motionReduced } from "../../controls/motion";
import { ghostRequest } from "./ghostRequest";
import { tabPayload } from "./tabPayload";

/** Where a detached tab would open as a pane, and the preview's place in the document area. */
export interface SplitTarget {
  readonly slot: number;
  readonly panes: number;
  readonly left: number;
  readonly width: number;
}

/** What the strip draws while a tab is dragged. */
export interface DragView {
  readonly id: string;
  readonly from: number;
  readonly target: number;
  readonly dx: number;
  readonly dy: number;
  readonly detached: boolean;
  readonly slotWidth: number;
  readonly split: SplitTarget | null;
  /** Released: the tab glides to where it lands, or back to its place. */
  readonly settling: boolean;
}

const DEFAULT_GAP_PX = 2;
/** Settling and gliding after release, and the pause before the clean-up. */
export const SETTLE_MS = 180;
const SETTLE_CLEANUP_MS = 20;
const AUTO_SCROLL_EDGE_PX = 32;
const AUTO_SCROLL_STEP_PX = 10;

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

/**
 * The panes a drag of `id` would join: the current pane set, or for the
 * active tab itself its left neighbour (else its right one).
 */
export function dragPaneSet(
  state: Pick<DocumentStore, "tabs" | "activeId" | "panes" | "paneSizes">,
  id: string,
): { readonly panes: readonly string[]; readonly via: string | null } {
  if (id !== state.activeId) {
    return canSplitIn(state, id)
      ? { panes: currentPaneSet(state), via: null }
      : { panes: [], via: null };
  }
  const index = state.tabs.findIndex((tab) => tab.id === id);
  const neighbour = [state.tabs[index - 1], state.tabs[index + 1]].find(
    (tab) => tab !== undefined && tab.format !== "pdfbuild",
  );
  const active = state.tabs[index];
  if (!neighbour || !active || active.format === "pdfbuild")
    return { panes: [], via: null };
  return { panes: [neighbour.id], via: neighbour.id };
}

interface Gesture {
  readonly tab: TabRecord;
  readonly element: HTMLElement;
  readonly pointerId: number;
  readonly start: Point;
  readonly slots: readonly Slot[];
  readonly order: readonly string[];
  readonly from: number;
  readonly scroll: number;
  readonly slotWidth: number;
  started: boolean;
  ghost: boolean;
  last: Point;
  view: DragView;
}

function splitTargetAt(id: string, pointer: Point): SplitTarget | null {
  const state = useDocumentStore.getState();
  if (state.ui.settingsOpen) return null;
  const area = document.querySelector<HTMLElement>(".qy-preview-surface");
  if (!area) return null;
  const box = area.getBoundingClientRect();
  const inside =
    pointer.x >= box.left &&
    pointer.x < box.right &&
    pointer.y >= box.top &&
    pointer.y < box.bottom;
  if (!inside) return null;
  const { panes } = dragPaneSet(state, id);
  if (panes.length === 0 || panes.length >= 3 || panes.includes(id))
    return null;
  const sizes =
    panes.length >= 2 ? paneFractions(panes.length, state.paneSizes) : [1];
  const slot = splitSlot(sizes, box.left, box.width, pointer.x);
  const width = box.width / (panes.length + 1);
  return { slot, panes: panes.length, left: slot * width, width };
}

/** The dragged tab's offset once it sits in slot `target`. */
export function slotOffset(
  slots: readonly Slot[],
  from: number,
  target: number,
): number {
  const own = slots[from];
  const there = slots[target];
  if (!own || !there || target === from) return 0;
  if (target < from) return there.left - own.left;
  return there.left + there.width - (own.left + own.width);
}

/** Moves the tab within the strip after an attached drag. */
function dropInStrip(gesture: Gesture) {
  const { tab, order, from } = gesture;
  const { target } = gesture.view;
  const targetId = order[target];
  if (target === from || !targetId) return;
  const store = useDocumentStore.getState();
  const group = store.panes;
  // Out of the split group it stops being a pane; inside it nothing changes.
  if (group.includes(tab.id)) {
    if (group.includes(targetId)) return;
    store.closePane(tab.id);
  }
  store.moveTab(tab.id, targetId);
}

/** Hands the tab to the host; true when it left this window. */
async function dropOutside(tab: TabRecord): Promise<boolean> {
  const store = useDocumentStore.getState();
  let result;
  try {
    result = await dropTab(tabPayload(tab));
  } catch (error) {
    // The host may have failed before it took the ghost down.
    ghostStop().catch(() => {});
    console.error("Failed to move tab", error);
    return false;
  }
  if (result === "none") return false;
  const lastTab = store.tabs.length === 1;
  useDocumentStore.getState().detachTab(tab.id);
  if (lastTab && !isMainWindow)
    await destroyWindow().catch(logFailure("Failed to close window"));
  return true;
}

function splitIn(tab: TabRecord, split: SplitTarget) {
  const store = useDocumentStore.getState();
  const { via } = dragPaneSet(store, tab.id);
  if (via !== null) store.setActive(via);
  useDocumentStore.getState().splitTab(tab.id, split.slot);
}

export function useTabDrag(strip: RefObject<HTMLElement | null>) {
  const [view, setView] = useState<DragView | null>(null);
  const gesture = useRef<Gesture | null>(null);

  const begin = useCallback(
    (
      event: React.PointerEvent<HTMLElement>,
      tab: TabRecord,
      order: readonly string[],
    ) => {
      const host = strip.current;
      if (event.button !== 0 || !host || gesture.current) return;
      if ((event.target as Element).closest(".qy-tab-close, .qy-tab-changed"))
        return;
      const elements = [...host.querySelectorAll<HTMLElement>(".qy-tab")];
      const from = order.indexOf(tab.id);
      const element = elements[from];
      if (from < 0 || !element) return;
      const slots = elements.map((el) => ({
        left: el.offsetLeft,
        width: el.offsetWidth,
      }));
      const gap = parseFloat(getComputedStyle(host).columnGap);
      const start = { x: event.clientX, y: event.clientY };
      const current: Gesture = {
        tab,
        element,
        pointerId: event.pointerId,
        start,
        slots,
        order,
        from,
        scroll: host.scrollLeft,
        slotWidth:
          element.offsetWidth + (Number.isFinite(gap) ? gap : DEFAULT_GAP_PX),
        started: false,
        ghost: false,
        last: start,
        view: {
          id: tab.id,
          from,
          target: from,
          dx: 0,
          dy: 0,
          detached: false,
          slotWidth: 0,
          split: null,
          settling: false,
        },
      };
      gesture.current = current;

      const update = (pointer: Point) => {
        current.last = pointer;
        const dx = pointer.x - start.x + host.scrollLeft - current.scroll;
        const detached = isDetached(
          pointer,
          host.getBoundingClientRect().top,
          window.innerWidth,
        );
        if (detached !== current.ghost) {
          current.ghost = detached;
          if (detached) {
            const latest =
              useDocumentStore.getState().tabs.find((t) => t.id === tab.id) ??
              tab;
            ghostStart(
              ghostRequest(element, latest.title, isDirty(latest), pointer),
            ).catch(() => {});
          } else ghostStop().catch(() => {});
        }
        const offset = detached ? dx : clampOffset(slots, from, dx);
        current.view = {
          ...current.view,
          dx: offset,
          dy: detached
            ? Math.min(
                Math.max(pointer.y - start.y, -DETACHED_UP_PX),
                DETACHED_DOWN_PX,
              )
            : 0,
          detached,
          target: detached ? from : targetIndex(slots, from, offset),
          slotWidth: current.slotWidth,
          split: detached ? splitTargetAt(tab.id, pointer) : null,
        };
        setView(current.view);
        if (!detached) autoScroll(pointer);
      };

      const autoScroll = (pointer: Point) => {
        const box = host.getBoundingClientRect();
        if (pointer.x < box.left + AUTO_SCROLL_EDGE_PX)
          host.scrollLeft -= AUTO_SCROLL_STEP_PX;
        else if (pointer.x > box.right - AUTO_SCROLL_EDGE_PX)
          host.scrollLeft += AUTO_SCROLL_STEP_PX;
      };

      const stopListening = () => {
        window.removeEventListener("pointermove", onMove, true);
        window.removeEventListener("pointerup", onUp, true);
        window.removeEventListener("pointercancel", onCancel, true);
        window.removeEventListener("keydown", onKey, true);
      };

      const finish = () => {
        stopListening();
        if (current.ghost) ghostStop().catch(() => {});
        gesture.current = null;
        setView(null);
      };

      /**
       * Glides the tab to `dx` (its landing slot, or 0 to go back) with the
       * others at `target`, then ends the gesture and runs `then`; at once
       * under reduced motion.
       */
      const settle = (dx: number, target: number, then?: () => void) => {
        stopListening();
        if (current.ghost) ghostStop().catch(() => {});
        current.ghost = false;
        const done = () => {
          gesture.current = null;
          setView(null);
          then?.();
        };
        if (motionReduced() || !current.started) return done();
        current.view = {
          ...current.view,
          dx,
          dy: 0,
          detached: false,
          target,
          split: null,
          slotWidth: current.slotWidth,
          settling: true,
        };
        setView(current.view);
        setTimeout(done, SETTLE_MS + SETTLE_CLEANUP_MS);
      };

      const onMove = (e: PointerEvent) => {
        if (e.pointerId !== current.pointerId) return;
        const pointer = { x: e.clientX, y: e.clientY };
        if (!current.started) {
          if (!movedEnough(start, pointer)) return;
          current.started = true;
          try {
            element.setPointerCapture(current.pointerId);
          } catch {
            // The pointer may already be gone; the window-wide listeners still follow it.
          }
        }
        update(pointer);
      };

      const onUp = (e: PointerEvent) => {
        if (e.pointerId !== current.pointerId) return;
        const { started, view: last } = current;
        if (!started) {
          finish();
          return useDocumentStore.getState().setActive(tab.id);
        }
        if (!last.detached)
          return settle(slotOffset(slots, from, last.target), last.target, () =>
            dropInStrip(current),
          );
        if (last.split) {
          const split = last.split;
          return settle(0, from, () => splitIn(tab, split));
        }
        const latest = useDocumentStore
          .getState()
          .tabs.find((t) => t.id === tab.id);
        if (!latest) return finish();
        // The host takes the ghost down itself when it decides the drop;
        // the tab stays where it was let go until the answer.
        current.ghost = false;
        stopListening();
        void dropOutside(latest).then((left) => {
          if (left) {
            gesture.current = null;
            setView(null);
          } else settle(0, from);
        });
      };

      const onCancel = (e: PointerEvent) => {
        if (e.pointerId === current.pointerId) settle(0, from);
      };

      const onKey = (e: KeyboardEvent) => {
        if (e.key !== "Escape") return;
        e.preventDefault();
        e.stopPropagation();
        settle(0, from);
      };

      window.addEventListener("pointermove", onMove, true);
      window.addEventListener("pointerup", onUp, true);
      window.addEventListener("pointercancel", onCancel, true);
      window.addEventListener("keydown", onKey, true);
    },
    [strip],
  );

  return { view, begin };
}
