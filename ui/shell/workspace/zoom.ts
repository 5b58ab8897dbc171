/** The document zoom of text tabs, in percent; canvases keep their own. */
import { useDocumentStore } from "../store";

export const ZOOM_MIN = 50;
export const ZOOM_MAX = 200;
export const ZOOM_DEFAULT = 100;
/** What the zoom keys, menu items and status bar buttons add or take away. */
export const ZOOM_KEY_STEP = 20;

export function clampZoom(value: number): number {
  if (!Number.isFinite(value)) return ZOOM_DEFAULT;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(value)));
}

export function setZoom(value: number): void {
  useDocumentStore.getState().setSettings({ zoom: clampZoom(value) });
}

export function zoomBy(delta: number): void {
  setZoom(useDocumentStore.getState().settings.zoom + delta);
}

export function resetZoom(): void {
  setZoom(ZOOM_DEFAULT);
}
