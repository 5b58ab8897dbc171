/**
 * What a zoom key or a Ctrl+wheel event asks of the document zoom, as pure
 * steps so the rules hold without a page.
 */

/** What the zoom keys, menu items and status bar buttons add or take away. */
export const ZOOM_KEY_STEP = 20;
/** One notch of a mouse wheel, or a large touchpad movement. */
export const WHEEL_STEP = 5;
/** Touchpad pixels that make one percent. */
const PIXELS_PER_PERCENT = 2.4;
/** A vertical delta at least this large counts as a notch. */
const NOTCH_PIXELS = 50;
/** Float sums of touchpad deltas land a hair short of a whole step. */
const EPSILON = 1e-9;

export interface ZoomKey {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
  readonly metaKey: boolean;
}

/** The change a key asks for: +20, -20, or null for any other key. */
export function keyZoomDelta(event: ZoomKey): number | null {
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key === "=" || event.key === "+") return ZOOM_KEY_STEP;
  if (event.key === "-" || event.key === "_") return -ZOOM_KEY_STEP;
  return null;
}

export interface ZoomWheel {
  readonly deltaY: number;
  /** 0 pixels, 1 lines, 2 pages (WheelEvent.deltaMode). */
  readonly deltaMode: number;
}

/**
 * The change of one Ctrl+wheel event and the touchpad pixels still owed.
 * Notches and line or page units step by 5 against the wheel direction;
 * small pixel deltas add up and every 2.4 px make 1.
 */
export function wheelZoomStep(
  event: ZoomWheel,
  carried: number,
): { readonly delta: number; readonly carried: number } {
  if (event.deltaY === 0) return { delta: 0, carried };
  if (event.deltaMode !== 0 || Math.abs(event.deltaY) >= NOTCH_PIXELS)
    return { delta: event.deltaY < 0 ? WHEEL_STEP : -WHEEL_STEP, carried: 0 };
  // A reversal starts over rather than first paying back the other way.
  const start = Math.sign(carried) === Math.sign(event.deltaY) ? 0 : carried;
  const total = start - event.deltaY;
  // "|| 0" turns the -0 of a small negative total into 0.
  const whole =
    Math.trunc((total + Math.sign(total) * EPSILON) / PIXELS_PER_PERCENT) || 0;
  return { delta: whole, carried: total - whole * PIXELS_PER_PERCENT };
}
