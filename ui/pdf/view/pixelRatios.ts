/** Pixel ratios of the page bitmaps: a modest base, and a sharp overlay once zoomed in. */

export const BASE_RATIO_CAP = 1.5;
export const SHARP_PIXEL_CAP = 16_000_000;
/** The overlay is worth drawing only when it is this much sharper than the base. */
export const SHARP_GAIN = 1.1;
export const SHARP_SETTLE_MS = 140;

export function baseRatio(devicePixelRatio: number): number {
  return Math.min(devicePixelRatio || 1, BASE_RATIO_CAP);
}

/** The overlay's ratio for a region of `w` × `h` units, or null when the base is sharp enough. */
export function sharpRatio(
  zoom: number,
  devicePixelRatio: number,
  w: number,
  h: number,
): number | null {
  const wanted = zoom * (devicePixelRatio || 1);
  if (!(wanted > SHARP_GAIN * baseRatio(devicePixelRatio)) || !(w * h > 0))
    return null;
  return (
    wanted * Math.min(1, Math.sqrt(SHARP_PIXEL_CAP / (w * h * wanted * wanted)))
  );
}
