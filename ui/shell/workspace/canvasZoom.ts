/**
 * The zoom of the active canvas as the status bar shows it. The canvas
 * reports its zoom here; the status bar's changes go to the canvas as the
 * window event `qy-canvas-zoom` with the factor.
 */
import { useSyncExternalStore } from "react";

export const CANVAS_ZOOM_MIN = 25;
export const CANVAS_ZOOM_MAX = 1000;
export const CANVAS_ZOOM_STEP = 10;
export const CANVAS_ZOOM_EVENT = "qy-canvas-zoom";

let percent = 100;
const listeners = new Set<() => void>();

/** Called by the canvas whenever its zoom changes. */
export function reportCanvasZoom(value: number): void {
  if (value === percent) return;
  percent = value;
  for (const listener of listeners) listener();
}

export function requestCanvasZoom(value: number): void {
  const clamped = Math.min(
    CANVAS_ZOOM_MAX,
    Math.max(CANVAS_ZOOM_MIN, Math.round(value)),
  );
  window.dispatchEvent(
    new CustomEvent(CANVAS_ZOOM_EVENT, { detail: clamped / 100 }),
  );
}

export function useCanvasZoom(): number {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => percent,
  );
}
