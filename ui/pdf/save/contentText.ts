/** Writing PDF content operators as text, numbers kept short. */
import type { Matrix } from "./slotFit";

/** A number with at most four decimals and no exponent, as content streams want. */
export function num(value: number): string {
  if (!Number.isFinite(value)) return "0";
  const rounded = Math.round(value * 10_000) / 10_000;
  if (Object.is(rounded, -0) || rounded === 0) return "0";
  return Math.abs(rounded) < 1e-4
    ? "0"
    : rounded.toFixed(4).replace(/\.?0+$/, "");
}

export function cm(m: Matrix): string {
  return `${m.map(num).join(" ")} cm`;
}

export interface Rgb {
  readonly r: number;
  readonly g: number;
  readonly b: number;
}

const HEX = /^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$/;

/** `#rrggbb` as fractions; anything else is black. */
export function rgbOf(color: string): Rgb {
  const match = HEX.exec(color);
  if (!match) return { r: 0, g: 0, b: 0 };
  const channel = (hex: string) => parseInt(hex, 16) / 255;
  return {
    r: channel(match[1]!),
    g: channel(match[2]!),
    b: channel(match[3]!),
  };
}

export function fillColor(c: Rgb): string {
  return `${num(c.r)} ${num(c.g)} ${num(c.b)} rg`;
}

export function strokeColor(c: Rgb): string {
  return `${num(c.r)} ${num(c.g)} ${num(c.b)} RG`;
}
