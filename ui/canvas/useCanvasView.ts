/**
 * The view of the canvas tab shown in an area: remembered per tab while
 * the window lives, kept in view on paged canvases, zoomed by the wheel,
 * keys, pinches and the status bar, and reported to the status bar.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import {
  clampView,
  clampZoom,
  initialView,
  wheelPan,
  wheelZoomTarget,
  zoomAbout,
  type AreaSize,
  type CanvasView,
  type ViewPages,
} from "../ink/canvasView";
import {
  CANVAS_ZOOM_EVENT,
  reportCanvasZoom,
} from "../shell/workspace/canvasZoom";

const remembered = new Map<string, CanvasView>();

export function forgetCanvasView(tabId: string): void {
  remembered.delete(tabId);
}

/** The area's size: grown at once, shrunk only after 250 ms so resizing a window does not rebuild the layers repeatedly. */
export function useAreaSize(element: HTMLElement | null): AreaSize {
  const [size, setSize] = useState<AreaSize>({ w: 0, h: 0 });
  const shown = useRef(size);
  useEffect(() => {
    if (!element) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const show = (next: AreaSize) => {
      shown.current = next;
      setSize(next);
    };
    const observer = new ResizeObserver(() => {
      const w = element.clientWidth;
      const h = element.clientHeight;
      const old = shown.current;
      clearTimeout(timer);
      if (w === old.w && h === old.h) return;
      if (w < old.w || h < old.h) timer = setTimeout(() => show({ w, h }), 250);
      if (w > old.w || h > old.h)
        show({ w: Math.max(w, old.w), h: Math.max(h, old.h) });
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      clearTimeout(timer);
    };
  }, [element]);
  return size;
}

export interface ViewControl {
  readonly view: CanvasView | null;
  /** A user's pan by screen pixels. */
  pan(dx: number, dy: number): void;
  /** A zoom to `s` keeping the screen point (ax, ay) in place; `animate` eases large steps. */
  zoomTo(s: number, ax: number, ay: number): void;
  wheel(event: WheelEvent, rect: DOMRect): void;
}

export function useCanvasView(
  tabId: string,
  area: AreaSize,
  pages: ViewPages,
  active: boolean,
): ViewControl {
  const [view, setView] = useState<CanvasView | null>(
    () => remembered.get(tabId) ?? null,
  );
  const current = useRef(view);
  const target = useRef<number | null>(null);
  const frame = useRef(0);
  const pagesRef = useRef(pages);
  pagesRef.current = pages;
  const areaRef = useRef(area);
  areaRef.current = area;

  const apply = useCallback(
    (next: CanvasView, user: boolean) => {
      const clamped = clampView(next, areaRef.current, pagesRef.current, user);
      current.current = clamped;
      remembered.set(tabId, clamped);
      setView(clamped);
    },
    [tabId],
  );

  // First layout and resizes: a view of its own, then centred or kept in view.
  const n = pages?.n;
  const g = pages?.g;
  useEffect(() => {
    if (area.w <= 0 || area.h <= 0) return;
    const base = current.current ?? initialView(area, pagesRef.current);
    apply(base, false);
  }, [area, n, g, apply]);

  useEffect(() => {
    if (active && view) reportCanvasZoom(Math.round(view.s * 100));
  }, [active, view]);

  const zoomTo = useCallback(
    (s: number, ax: number, ay: number) => {
      const v = current.current;
      if (!v) return;
      cancelAnimationFrame(frame.current);
      target.current = null;
      apply(zoomAbout(v, clampZoom(s), ax, ay), true);
    },
    [apply],
  );

  const animateTo = useCallback(
    (s: number, ax: number, ay: number) => {
      target.current = s;
      cancelAnimationFrame(frame.current);
      const step = () => {
        const v = current.current;
        const goal = target.current;
        if (!v || goal === null) return;
        const remaining = Math.log(goal / v.s);
        const next =
          Math.abs(remaining) < 0.002 ? goal : v.s * Math.exp(remaining * 0.35);
        apply(zoomAbout(v, next, ax, ay), true);
        if (next === goal) target.current = null;
        else frame.current = requestAnimationFrame(step);
      };
      frame.current = requestAnimationFrame(step);
    },
    [apply],
  );

  const pan = useCallback(
    (dx: number, dy: number) => {
      const v = current.current;
      if (v) apply({ ...v, x: v.x + dx, y: v.y + dy }, true);
    },
    [apply],
  );

  const wheel = useCallback(
    (event: WheelEvent, rect: DOMRect) => {
      const v = current.current;
      if (!v) return;
      const lines = event.deltaMode === 1;
      if (event.ctrlKey || event.metaKey) {
        const from = target.current ?? v.s;
        const s = wheelZoomTarget(from, event.deltaY, lines, event.shiftKey);
        const ax = event.clientX - rect.left;
        const ay = event.clientY - rect.top;
        const delta = Math.abs(event.deltaY * (lines ? 16 : 1));
        // Touchpads send small steps: applied at once; wheel notches are eased.
        if (delta < 40) zoomTo(s, ax, ay);
        else animateTo(s, ax, ay);
        return;
      }
      const [dx, dy] = wheelPan(
        event.deltaX,
        event.deltaY,
        lines,
        event.shiftKey,
      );
      pan(dx, dy);
    },
    [animateTo, pan, zoomTo],
  );

  useEffect(() => {
    if (!active) return;
    const onZoom = (event: Event) => {
      const s = Number((event as CustomEvent<unknown>).detail);
      if (Number.isFinite(s) && s > 0)
        zoomTo(s, areaRef.current.w / 2, areaRef.current.h / 2);
    };
    window.addEventListener(CANVAS_ZOOM_EVENT, onZoom);
    return () => window.removeEventListener(CANVAS_ZOOM_EVENT, onZoom);
  }, [active, zoomTo]);

  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  return { view, pan, zoomTo, wheel };
}
