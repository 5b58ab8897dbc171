/**
 * The document zoom of text tabs, in percent; canvases keep their own. Keys
 * and the wheel change what the page shows at once and write the setting
 * 90 ms after the last change; the status bar writes it directly.
 */
import { useDocumentStore } from "../store";
import { settleZoom, showZoom } from "./animatedZoom";

export { ZOOM_KEY_STEP } from "./zoomInput";

export const ZOOM_MIN = 50;
export const ZOOM_MAX = 200;
export const ZOOM_DEFAULT = 100;
const WRITE_DELAY_MS = 90;

let pending: number | null = null;
let timer: ReturnType<typeof setTimeout> | undefined;

export function clampZoom(value: number): number {
  if (!Number.isFinite(value)) return ZOOM_DEFAULT;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(value)));
}

/** The zoom in effect: a change not yet written, else the setting. */
export function currentZoom(): number {
  return pending ?? useDocumentStore.getState().settings.zoom;
}

/** Writes the setting now; the page follows the setting. */
export function setZoom(value: number): void {
  clearTimeout(timer);
  pending = null;
  useDocumentStore.getState().setSettings({ zoom: clampZoom(value) });
}

/** Changes the zoom by `delta` at once and writes the setting shortly after. */
export function zoomBy(delta: number): void {
  const target = clampZoom(currentZoom() + delta);
  if (target === currentZoom()) return;
  pending = target;
  showZoom(target);
  clearTimeout(timer);
  timer = setTimeout(flushZoom, WRITE_DELAY_MS);
}

export function resetZoom(): void {
  setZoom(ZOOM_DEFAULT);
}

/** Writes a change still waiting for its delay (when the editor goes away). */
export function flushZoom(): void {
  if (pending !== null) setZoom(pending);
}

/**
 * Keeps the page showing the zoom setting from now on (a restored session,
 * the status bar, another window's change); returns the stop function, which
 * writes any pending change and ends a running animation.
 */
export function followZoomSetting(): () => void {
  showZoom(currentZoom());
  const stop = useDocumentStore.subscribe((state, previous) => {
    if (state.settings.zoom !== previous.settings.zoom && pending === null)
      showZoom(state.settings.zoom);
  });
  return () => {
    stop();
    flushZoom();
    settleZoom();
  };
}
