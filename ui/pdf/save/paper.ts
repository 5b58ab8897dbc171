/** The paper of a page as vectors: the dark fill, notebook rules and margin, the rough texture. */
import { MARGIN_X, RULE_GAP, RULE_TOP } from "../../ink/types";
import { cm, fillColor, num, strokeColor, type Rgb } from "./contentText";

export const DARK_PAPER: Rgb = { r: 0.102, g: 0.102, b: 0.102 };
export const ROUGH_PAPER: Rgb = { r: 0xf7 / 255, g: 0xf3 / 255, b: 0xea / 255 };
const RULE: Rgb = { r: 0.62, g: 0.78, b: 0.92 };
const RULE_DARK: Rgb = { r: 0.227, g: 0.227, b: 0.227 };
const MARGIN: Rgb = { r: 0.9, g: 0.35, b: 0.35 };
const MARGIN_DARK: Rgb = { r: 0.48, g: 0.23, b: 0.23 };
/** Side of one tile of the rough texture, in canvas units. */
export const ROUGH_TILE = 256;

export interface PaperOptions {
  readonly kind: "letter" | "ruled" | "rough";
  readonly dark: boolean;
  /** Image name of the rough texture tile on this page, when there is one. */
  readonly tile: string | null;
}

/** Content text of the paper of a page of w x h canvas units at `unit` points per unit. */
export function paperText(
  w: number,
  h: number,
  unit: number,
  paper: PaperOptions,
): string {
  const out: string[] = [];
  const pw = w * unit;
  const ph = h * unit;
  const dark = paper.dark && paper.kind !== "rough";
  if (dark) out.push(fillColor(DARK_PAPER), `0 0 ${num(pw)} ${num(ph)} re f`);
  if (paper.kind === "rough") {
    out.push(fillColor(ROUGH_PAPER), `0 0 ${num(pw)} ${num(ph)} re f`);
    if (paper.tile) {
      const side = ROUGH_TILE * unit;
      for (let y = 0; y < h; y += ROUGH_TILE)
        for (let x = 0; x < w; x += ROUGH_TILE)
          out.push(
            "q",
            cm([side, 0, 0, side, x * unit, ph - (y + ROUGH_TILE) * unit]),
            `/${paper.tile} Do`,
            "Q",
          );
    }
  }
  if (paper.kind === "ruled") {
    const scale = unit / 0.75;
    out.push(
      "q",
      strokeColor(dark ? RULE_DARK : RULE),
      `${num(0.75 * scale)} w`,
    );
    for (let y = RULE_TOP; y < h - 24; y += RULE_GAP) {
      const at = num(ph - y * unit);
      out.push(`0 ${at} m ${num(pw)} ${at} l S`);
    }
    out.push(
      "Q",
      "q",
      strokeColor(dark ? MARGIN_DARK : MARGIN),
      `${num(scale)} w`,
    );
    out.push(
      `${num(MARGIN_X * unit)} 0 m ${num(MARGIN_X * unit)} ${num(ph)} l S`,
      "Q",
    );
  }
  return out.join("\n");
}
