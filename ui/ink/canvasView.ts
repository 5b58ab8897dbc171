/**
 * The view of a canvas: where its origin sits in the canvas area and its
 * zoom. Zooms keep a point fixed; paged canvases are kept in view.
 */
import { stackHeight } from "./geometry";
import type { PageGeometry } from "./types";

export interface CanvasView {
  readonly x: number;
  readonly y: number;
  readonly s: number;
}

export interface AreaSize {
  readonly w: number;
  readonly h: number;
}

/** Pages of a paged canvas; null for an infinite one. */
export type ViewPages = { readonly g: PageGeometry; readonly n: number } | null;

export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 10;
const MARGIN_X = 32;
const MARGIN_Y = 24;

export const clampZoom = (s: number) =>
  Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Number.isFinite(s) ? s : 1));

export function initialView(area: AreaSize, pages: ViewPages): CanvasView {
  if (!pages) return { x: area.w / 2, y: area.h / 2, s: 1 };
  const s = Math.max(MIN_ZOOM, Math.min(1.25, (area.w - 64) / pages.g.w));
  return { x: (area.w - pages.g.w * s) / 2, y: 24, s };
}

function clampAxis(
  offset: number,
  content: number,
  area: number,
  margin: number,
  user: boolean,
): number {
  if (content + 2 * margin > area)
    return Math.min(margin, Math.max(area - content - margin, offset));
  if (!user) return (area - content) / 2;
  return Math.max(margin, Math.min(area - content - margin, offset));
}

/**
 * Keeps a paged canvas in view: a zoom below the least is raised about the
 * area's centre; content larger than the area stays within its margins of
 * the edges, smaller content stays inside them (a user's pan or zoom) or is
 * centred (resizes and first layout). Infinite canvases are left alone.
 */
export function clampView(
  view: CanvasView,
  area: AreaSize,
  pages: ViewPages,
  user: boolean,
): CanvasView {
  if (!pages) return view;
  let v = view;
  if (v.s < MIN_ZOOM) v = zoomAbout(v, MIN_ZOOM, area.w / 2, area.h / 2);
  const w = pages.g.w * v.s;
  const h = stackHeight(pages.g, pages.n) * v.s;
  return {
    x: clampAxis(v.x, w, area.w, MARGIN_X, user),
    y: clampAxis(v.y, h, area.h, MARGIN_Y, user),
    s: v.s,
  };
}

/** Zooms to `s` (limited to 25..1000 %) keeping the screen point (ax, ay) over the same canvas point. */
export function zoomAbout(
  view: CanvasView,
  s: number,
  ax: number,
  ay: number,
): CanvasView {
  const target = s < MIN_ZOOM && view.s < MIN_ZOOM ? s : clampZoom(s);
  const k = target / view.s;
  return { x: ax - (ax - view.x) * k, y: ay - (ay - view.y) * k, s: target };
}

const LINE = 16;

/** The zoom target after one Ctrl + wheel event, from the current target. */
export function wheelZoomTarget(
  target: number,
  deltaY: number,
  lines: boolean,
  shift: boolean,
): number {
  const k = shift ? 0.0025 : 0.01;
  const limit = Math.log(shift ? 1.025 : 1.1) / k;
  const delta = Math.max(-limit, Math.min(limit, deltaY * (lines ? LINE : 1)));
  return clampZoom(target * Math.exp(-delta * k));
}

/** The pan of a wheel event without Ctrl, as (dx, dy) to add to the offset. */
export function wheelPan(
  deltaX: number,
  deltaY: number,
  lines: boolean,
  shift: boolean,
): readonly [number, number] {
  const unit = lines ? LINE : 1;
  let dx = deltaX * unit;
  let dy = deltaY * unit;
  // The webview reports Shift + wheel as a horizontal delta alone.
  if (shift && dy === 0) [dx, dy] = [0, dx];
  const k = shift ? 0.25 : 1;
  return [-dx * k, -dy * k];
}

/** The infinite canvas's grid cell in pixels: 32 units, doubled or halved into 20..40. */
export function gridCell(s: number): number {
  let cell = 32 * s;
  while (cell < 20) cell *= 2;
  while (cell > 40) cell /= 2;
  return cell;
}
