/**
 * Page-wide overlay scrollbars. The webview's own scrollbars have no size;
 * every element of the page that scrolls gets a thin bar laid over its edge
 * instead: a 2 px line that wakes while scrolling, widens with arrows under
 * the pointer and fades 1.5 s after the last activity.
 *
 * Finding the scrolling elements must stay cheap while the editor adds and
 * removes lines on every key: subtrees marked `data-osb="off"` are never
 * looked into, an element's computed overflow is read before its sizes, and
 * each bar observes its element and one content wrapper only.
 */
import "../styles/scrollbars.css";

type Axis = "y" | "x";

const THICKNESS = 14;
const ARROWS = 28;
const MIN_THUMB = 30;
const ARROW_STEP = 48;
const TRACK_PAGE = 0.9;
const SLEEP_MS = 1500;
const BASE_LAYER = 50;
const FLOATING_LAYER = 1000;
const FLOATING =
  ".qy-select-pop, .qy-menu-pop, .qy-submenu-pop, .qy-heading-pop, .qy-ctx, .qy-ctx-sub, .qy-toolbar-overflow-pop, .qy-wikipick, .cm-tooltip, .qy-dialog";
/**
 * Subtrees that never hold a bar: marked off, the bars themselves, the tab
 * strip, and the editor's drawing layers (cursors and selections, redrawn on
 * every key).
 */
const NEVER = '[data-osb="off"], .qy-osb, .qy-tabstrip, .cm-layer';

function overflowOf(style: CSSStyleDeclaration, axis: Axis): string {
  return axis === "y" ? style.overflowY : style.overflowX;
}

function overflowBy(element: HTMLElement, axis: Axis): number {
  return axis === "y"
    ? element.scrollHeight - element.clientHeight
    : element.scrollWidth - element.clientWidth;
}

function isFrozen(element: Element): boolean {
  return element.hasAttribute("data-osb-freeze");
}

/** Whether `element` should show a bar on `axis`; styles are read before any size. */
function eligible(element: Element, axis: Axis, hasBar: boolean): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.closest(NEVER)) return false;
  if (!hasBar && isFrozen(element)) return false;
  const style = getComputedStyle(element);
  const overflow = overflowOf(style, axis);
  if (overflow !== "auto" && overflow !== "scroll") return false;
  if (style.visibility === "hidden" || style.display === "none") return false;
  if (overflowBy(element, axis) <= 1) return false;
  return element.getClientRects().length > 0;
}

interface Box {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

class Bar {
  readonly dom: HTMLDivElement;
  private readonly track: HTMLDivElement;
  private readonly thumb: HTMLDivElement;
  private readonly observer: ResizeObserver;
  private wrapper: Element | null = null;
  private frame = 0;
  private sleepTimer: ReturnType<typeof setTimeout> | undefined;
  private awake = false;
  private hovered = false;
  private dragging = false;
  private fixedThumb: number | null = null;
  /** Where the bar was last drawn, for the pointer's approach; null while hidden. */
  box: Box | null = null;
  private metrics = { track: 0, thumb: 0, scale: 1 };

  constructor(
    readonly element: HTMLElement,
    readonly axis: Axis,
    private readonly dispose: () => void,
  ) {
    const dom = document.createElement("div");
    dom.className = axis === "y" ? "qy-osb" : "qy-osb x";
    dom.setAttribute("aria-hidden", "true");
    this.track = document.createElement("div");
    this.track.className = "qy-osb-track";
    this.thumb = document.createElement("div");
    this.thumb.className = "qy-osb-thumb";
    this.track.append(this.thumb);
    if (axis === "y") {
      dom.append(this.arrow("up", -1), this.track, this.arrow("down", 1));
    } else dom.append(this.track);
    this.dom = dom;
    dom.addEventListener("pointerenter", () => {
      this.hovered = true;
      this.setExpanded(true);
    });
    dom.addEventListener("pointerleave", () => {
      this.hovered = false;
      if (!this.dragging) this.setExpanded(false);
      this.wake();
    });
    this.track.addEventListener("pointerdown", (event) =>
      this.pressTrack(event),
    );
    this.thumb.addEventListener("pointerdown", (event) =>
      this.pressThumb(event),
    );
    document.body.append(dom);
    this.observer = new ResizeObserver(() => this.request());
    this.observer.observe(element);
    this.observeWrapper();
  }

  private arrow(direction: "up" | "down", sign: number): HTMLDivElement {
    const arrow = document.createElement("div");
    arrow.className = `qy-osb-arrow ${direction}`;
    arrow.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      event.stopPropagation();
      this.element.scrollBy({ top: sign * ARROW_STEP });
      this.wake();
    });
    return arrow;
  }

  /** Observes the element's first child in the flow, the wrapper whose size is the content's. */
  observeWrapper(): void {
    const first =
      [...this.element.children].find((child) => {
        const position = getComputedStyle(child).position;
        return position !== "absolute" && position !== "fixed";
      }) ?? null;
    if (first === this.wrapper) return;
    if (this.wrapper) this.observer.unobserve(this.wrapper);
    this.wrapper = first;
    if (first) this.observer.observe(first);
  }

  request(): void {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.layout();
      if (this.awake) this.request();
    });
  }

  wake(): void {
    if (!this.awake) {
      this.awake = true;
      this.dom.classList.add("awake");
    }
    this.request();
    clearTimeout(this.sleepTimer);
    this.sleepTimer = setTimeout(() => this.sleep(), SLEEP_MS);
  }

  private sleep(): void {
    if (this.dragging || this.hovered) {
      this.sleepTimer = setTimeout(() => this.sleep(), SLEEP_MS);
      return;
    }
    this.awake = false;
    this.dom.classList.remove("awake");
  }

  private setExpanded(expanded: boolean): void {
    this.dom.classList.toggle("expanded", expanded);
    this.request();
  }

  private hide(): void {
    this.box = null;
    this.dom.style.display = "none";
  }

  layout(): void {
    const { element, axis } = this;
    if (!element.isConnected) {
      this.dispose();
      return;
    }
    if (isFrozen(element)) return;
    if (!eligible(element, axis, true)) return this.hide();
    const rect = element.getBoundingClientRect();
    if (rect.width === 0 || rect.height === 0) return this.hide();
    const pane = element.closest<HTMLElement>(".qy-pane");
    if (pane && pane.dataset.active !== "true" && !pane.matches(":hover"))
      return this.hide();
    const scale =
      element.offsetWidth > 0 ? rect.width / element.offsetWidth : 1;
    const innerTop = rect.top + element.clientTop * scale;
    const innerLeft = rect.left + element.clientLeft * scale;
    const innerBottom = innerTop + element.clientHeight * scale;
    const innerRight = innerLeft + element.clientWidth * scale;
    const box: Box =
      axis === "y"
        ? {
            top: innerTop,
            bottom: innerBottom,
            left: innerRight - THICKNESS,
            right: innerRight,
          }
        : {
            top: innerBottom - THICKNESS,
            bottom: innerBottom,
            left: innerLeft,
            right: innerRight,
          };
    if (pane) {
      const clip = pane.getBoundingClientRect();
      box.top = Math.max(box.top, clip.top);
      box.bottom = Math.min(box.bottom, clip.bottom);
      box.left = Math.max(box.left, clip.left);
      box.right = Math.min(box.right, clip.right);
    }
    if (box.bottom <= box.top || box.right <= box.left) return this.hide();
    this.box = box;
    const style = this.dom.style;
    style.display = "";
    style.zIndex = String(this.layer());
    style.top = `${box.top}px`;
    style.left = `${box.left}px`;
    style.width = `${box.right - box.left}px`;
    style.height = `${box.bottom - box.top}px`;
    this.placeThumb(
      axis === "y" ? box.bottom - box.top : box.right - box.left,
      scale,
    );
  }

  private layer(): number {
    const floating = this.element.closest(FLOATING);
    if (!floating) return BASE_LAYER;
    const own = Number.parseInt(getComputedStyle(floating).zIndex, 10);
    return (Number.isFinite(own) ? own : FLOATING_LAYER) + 1;
  }

  private placeThumb(visible: number, scale: number): void {
    const { element, axis } = this;
    const expanded = this.dom.classList.contains("expanded");
    const track = Math.max(
      0,
      visible - (axis === "y" && expanded ? ARROWS : 0),
    );
    const client = axis === "y" ? element.clientHeight : element.clientWidth;
    const size = axis === "y" ? element.scrollHeight : element.scrollWidth;
    const position = axis === "y" ? element.scrollTop : element.scrollLeft;
    let thumb = Math.max(MIN_THUMB, (track * client) / size);
    if (axis === "y" && this.inPageView()) {
      this.fixedThumb ??= thumb;
      thumb = this.fixedThumb;
    }
    thumb = Math.min(thumb, track);
    const range = size - client;
    const offset = range > 0 ? (position / range) * (track - thumb) : 0;
    this.metrics = { track, thumb, scale };
    const style = this.thumb.style;
    if (axis === "y") {
      style.height = `${thumb}px`;
      style.transform = `translateY(${offset}px)`;
    } else {
      style.width = `${thumb}px`;
      style.transform = `translateX(${offset}px)`;
    }
  }

  private inPageView(): boolean {
    const editor = this.element.closest(".cm-editor");
    return (
      editor !== null &&
      [...editor.classList].some((name) => name.startsWith("qy-pv-"))
    );
  }

  private scrollRange(): number {
    return overflowBy(this.element, this.axis);
  }

  private pressThumb(event: PointerEvent): void {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const { element, axis, thumb } = this;
    const startPointer = axis === "y" ? event.clientY : event.clientX;
    const startScroll = axis === "y" ? element.scrollTop : element.scrollLeft;
    this.dragging = true;
    thumb.setPointerCapture(event.pointerId);
    const move = (moved: PointerEvent) => {
      const { track, thumb: length } = this.metrics;
      const free = track - length;
      if (free <= 0) return;
      const delta =
        (axis === "y" ? moved.clientY : moved.clientX) - startPointer;
      const target = startScroll + (delta / free) * this.scrollRange();
      if (axis === "y") element.scrollTop = target;
      else element.scrollLeft = target;
      this.wake();
    };
    const end = () => {
      this.dragging = false;
      thumb.removeEventListener("pointermove", move);
      thumb.removeEventListener("pointerup", end);
      thumb.removeEventListener("pointercancel", end);
      if (!this.hovered) this.setExpanded(false);
      this.wake();
    };
    thumb.addEventListener("pointermove", move);
    thumb.addEventListener("pointerup", end);
    thumb.addEventListener("pointercancel", end);
  }

  private pressTrack(event: PointerEvent): void {
    if (event.button !== 0 || event.target !== this.track) return;
    event.preventDefault();
    const { element, axis } = this;
    const thumbBox = this.thumb.getBoundingClientRect();
    const pointer = axis === "y" ? event.clientY : event.clientX;
    const before = axis === "y" ? thumbBox.top : thumbBox.left;
    const sign = pointer < before ? -1 : 1;
    const page =
      TRACK_PAGE * (axis === "y" ? element.clientHeight : element.clientWidth);
    element.scrollBy(
      axis === "y" ? { top: sign * page } : { left: sign * page },
    );
    this.wake();
  }

  /** Wakes the bar when the pointer comes within its width of the element's edge. */
  approach(x: number, y: number): void {
    const box = this.box;
    if (!box) return;
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
      this.wake();
  }

  remove(): void {
    cancelAnimationFrame(this.frame);
    clearTimeout(this.sleepTimer);
    this.observer.disconnect();
    this.dom.remove();
  }
}

export function installOverlayScrollbars(): () => void {
  const registries: Record<Axis, Map<Element, Bar>> = {
    y: new Map(),
    x: new Map(),
  };
  const queued = new Set<Element>();
  let scanFrame = 0;
  let sweepQueued = false;

  const allBars = () => [...registries.y.values(), ...registries.x.values()];

  const disposeBar = (bar: Bar) => {
    if (registries[bar.axis].get(bar.element) !== bar) return;
    registries[bar.axis].delete(bar.element);
    bar.remove();
  };

  /** Gives `element` the bars it is eligible for; returns those it has. */
  const consider = (element: Element): Bar[] => {
    const bars: Bar[] = [];
    for (const axis of ["y", "x"] as const) {
      const existing = registries[axis].get(element);
      if (existing) {
        bars.push(existing);
        continue;
      }
      if (!eligible(element, axis, false)) continue;
      const bar: Bar = new Bar(element as HTMLElement, axis, () =>
        disposeBar(bar),
      );
      registries[axis].set(element, bar);
      bar.request();
      bars.push(bar);
    }
    return bars;
  };

  /** `root` and its descendants, never entering a subtree that holds no bars. */
  const scanTree = (root: Element) => {
    if (root.closest(NEVER)) return;
    consider(root);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT, {
      acceptNode: (node) =>
        (node as Element).matches(NEVER)
          ? NodeFilter.FILTER_REJECT
          : NodeFilter.FILTER_ACCEPT,
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      consider(node as Element);
  };

  const runQueued = () => {
    scanFrame = 0;
    if (sweepQueued) {
      sweepQueued = false;
      for (const bar of allBars())
        if (!bar.element.isConnected) disposeBar(bar);
    }
    const roots = [...queued];
    queued.clear();
    for (const root of roots) if (root.isConnected) scanTree(root);
  };

  const queue = (element: Element | null) => {
    if (element) queued.add(element);
    if (!scanFrame) scanFrame = requestAnimationFrame(runQueued);
  };

  const mutations = new MutationObserver((records) => {
    for (const record of records) {
      const target = record.target;
      if (!(target instanceof Element) || target.closest(NEVER)) continue;
      if (record.removedNodes.length > 0) sweepQueued = true;
      for (const added of record.addedNodes)
        if (added instanceof Element) queue(added);
      for (const axis of ["y", "x"] as const)
        registries[axis].get(target)?.observeWrapper();
    }
    if (sweepQueued) queue(null);
  });
  mutations.observe(document.body, { childList: true, subtree: true });

  const onScroll = (event: Event) => {
    const target = event.target;
    if (!(target instanceof Element)) return;
    for (const bar of consider(target)) bar.wake();
  };
  const relayAll = () => {
    for (const bar of allBars()) bar.request();
  };
  const onPointerMove = (event: PointerEvent) => {
    for (const bar of allBars()) bar.approach(event.clientX, event.clientY);
  };

  document.addEventListener("scroll", onScroll, {
    capture: true,
    passive: true,
  });
  document.addEventListener("pointermove", onPointerMove, { passive: true });
  window.addEventListener("resize", relayAll);
  window.addEventListener("qy-osb-refresh", relayAll);
  queue(document.body);

  return () => {
    cancelAnimationFrame(scanFrame);
    mutations.disconnect();
    document.removeEventListener("scroll", onScroll, { capture: true });
    document.removeEventListener("pointermove", onPointerMove);
    window.removeEventListener("resize", relayAll);
    window.removeEventListener("qy-osb-refresh", relayAll);
    for (const bar of allBars()) disposeBar(bar);
  };
}
