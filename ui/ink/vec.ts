/** Small 2D helpers over flat x, y, pressure triples. */

export const dist = (ax: number, ay: number, bx: number, by: number): number =>
  Math.hypot(bx - ax, by - ay);

export const clamp = (v: number, lo: number, hi: number): number =>
  Math.max(lo, Math.min(hi, v));

/** Cosine of the angle between two legs; 1 when either has no length. */
export function legCos(ax: number, ay: number, bx: number, by: number): number {
  const la = Math.hypot(ax, ay);
  const lb = Math.hypot(bx, by);
  if (la === 0 || lb === 0) return 1;
  return (ax * bx + ay * by) / (la * lb);
}

/**
 * A number for path text, rounded to 1 or 2 decimals. Built from integers:
 * path text is written for every point, and float printing is far slower.
 */
export function fmt(v: number, decimals: number): string {
  const scale = decimals === 1 ? 10 : 100;
  const scaled = Math.round(v * scale);
  if (!Number.isSafeInteger(scaled))
    return String(Math.round(v * scale) / scale);
  if (scaled === 0) return "0";
  const abs = Math.abs(scaled);
  const whole = Math.floor(abs / scale);
  const frac = abs - whole * scale;
  const sign = scaled < 0 ? "-" : "";
  if (frac === 0) return `${sign}${whole}`;
  if (decimals === 1) return `${sign}${whole}.${frac}`;
  if (frac % 10 === 0) return `${sign}${whole}.${frac / 10}`;
  return `${sign}${whole}.${frac < 10 ? "0" : ""}${frac}`;
}
