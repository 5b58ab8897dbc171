/**
 * The swipe of a tab switch: the newly shown editor slides in from the side
 * its tab lies on in the strip, relative to the tab shown before it.
 */
import { useLayoutEffect, useRef, type RefObject } from "react";
import { closeAnimationRunning } from "./documents/closeAnimation";
import { motionReduced } from "../controls/motion";

export type SwipeFrom = "left" | "right";

interface Shown {
  readonly activeId: string | null;
  readonly order: readonly string[];
  readonly shownIds: readonly string[];
}

/** "right" when `nextId` lies right of `previousId` in `order`; a tab that left the strip keeps its old place. */
export function swipeSide(
  order: readonly string[],
  previousOrder: readonly string[],
  previousId: string,
  nextId: string,
): SwipeFrom {
  const previousAt = order.includes(previousId)
    ? order.indexOf(previousId)
    : previousOrder.indexOf(previousId);
  return order.indexOf(nextId) > previousAt ? "right" : "left";
}

function swipe(host: HTMLElement, side: SwipeFrom) {
  const end = (event: Event) => {
    if (event.target !== host) return;
    host.removeEventListener("animationend", end);
    host.removeEventListener("animationcancel", end);
    delete host.dataset.swipe;
  };
  host.addEventListener("animationend", end);
  host.addEventListener("animationcancel", end);
  host.dataset.swipe = side;
}

/**
 * Marks the active editor host inside `surface` with `data-swipe` when a tab
 * switch brings a tab into view; not while a close animation plays its own.
 */
export function useEditorSwipe(
  surface: RefObject<HTMLElement | null>,
  activeId: string | null,
  order: readonly string[],
  shownIds: readonly string[],
): void {
  const previous = useRef<Shown>({ activeId, order, shownIds });
  useLayoutEffect(() => {
    const before = previous.current;
    previous.current = { activeId, order, shownIds };
    if (
      before.activeId === null ||
      activeId === null ||
      before.shownIds.includes(activeId) ||
      closeAnimationRunning() ||
      motionReduced()
    )
      return;
    const host = surface.current?.querySelector<HTMLElement>(
      ".qy-editor-scroll[data-active]",
    );
    if (host)
      swipe(host, swipeSide(order, before.order, before.activeId, activeId));
  }, [surface, activeId, order, shownIds]);
}
