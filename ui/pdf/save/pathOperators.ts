/**
 * SVG path data as PDF path operators. Quadratic segments become the exact
 * cubic (PDF has no quadratic curve) and arcs become cubic pieces of at most
 * a quarter turn. Coordinates are written relative to an origin, so a point
 * on page 150 of a paged canvas is as short (and as exact in a reader's
 * single-precision arithmetic) as one on page 1.
 */

import { fmt } from "../../ink/vec";

type Point = readonly [number, number];

const TOKEN = /[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[a-zA-Z]/g;

/** Whether a token is a command letter (a number never ends in one). */
function isCommand(token: string): boolean {
  const code = token.charCodeAt(0) | 32;
  return token.length === 1 && code >= 97 && code <= 122;
}

/** Arguments taken by each command, per repetition. */
const ARITY: Record<string, number> = {
  M: 2,
  L: 2,
  H: 1,
  V: 1,
  C: 6,
  Q: 4,
  A: 7,
  Z: 0,
};

/** Decimals of the coordinates written: 1 (0.1 unit) or 2 (0.01 unit). */
export type Decimals = 1 | 2;

/**
 * A coordinate to 0.1 or 0.01 unit as the shortest decimal; a number that is
 * not finite writes as 0, since "NaN" in a content stream breaks the page.
 */
export function coord(v: number, decimals: Decimals): string {
  return Number.isFinite(v) ? fmt(v, decimals) : "0";
}

/** Cubic pieces of an SVG arc given by its end points, taken to centre form the usual way first. */
function arcCurves(
  from: Point,
  rxIn: number,
  ryIn: number,
  degrees: number,
  large: boolean,
  sweep: boolean,
  to: Point,
): number[][] {
  let rx = Math.abs(rxIn);
  let ry = Math.abs(ryIn);
  if (rx === 0 || ry === 0 || (from[0] === to[0] && from[1] === to[1]))
    return [[from[0], from[1], to[0], to[1], to[0], to[1]]];
  const phi = (degrees * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (from[0] - to[0]) / 2;
  const dy = (from[1] - to[1]) / 2;
  const x1 = cos * dx + sin * dy;
  const y1 = -sin * dx + cos * dy;
  const grow = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (grow > 1) {
    rx *= Math.sqrt(grow);
    ry *= Math.sqrt(grow);
  }
  const num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  const root = (large === sweep ? -1 : 1) * Math.sqrt(Math.max(0, num / den));
  const cx1 = (root * rx * y1) / ry;
  const cy1 = (-root * ry * x1) / rx;
  const cx = cos * cx1 - sin * cy1 + (from[0] + to[0]) / 2;
  const cy = sin * cx1 + cos * cy1 + (from[1] + to[1]) / 2;
  const angle = (ux: number, uy: number, vx: number, vy: number) =>
    Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  const ux = (x1 - cx1) / rx;
  const uy = (y1 - cy1) / ry;
  const start = angle(1, 0, ux, uy);
  let delta = angle(ux, uy, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  if (sweep && delta < 0) delta += 2 * Math.PI;
  const pieces = Math.max(1, Math.ceil(Math.abs(delta) / (Math.PI / 2) - 1e-9));
  const step = delta / pieces;
  const k = (4 / 3) * Math.tan(step / 4);
  const at = (t: number, scale: number, along: number): Point => {
    const ex = rx * (Math.cos(t) - scale * along * Math.sin(t));
    const ey = ry * (Math.sin(t) + scale * along * Math.cos(t));
    return [cos * ex - sin * ey + cx, sin * ex + cos * ey + cy];
  };
  const curves: number[][] = [];
  for (let i = 0; i < pieces; i++) {
    const a = start + i * step;
    const b = a + step;
    const c1 = at(a, k, 1);
    const c2 = at(b, k, -1);
    const end = i === pieces - 1 ? to : at(b, 0, 0);
    curves.push([c1[0], c1[1], c2[0], c2[1], end[0], end[1]]);
  }
  return curves;
}

/**
 * The operators of path `d` with every point moved by (-ox, -oy), to
 * `decimals`. Fails on commands it does not know, so that a path is never
 * written half-read.
 */
export function pathOperators(
  d: string,
  ox: number,
  oy: number,
  decimals: Decimals,
): string {
  const tokens = d.match(TOKEN) ?? [];
  const out: string[] = [];
  const pair = (x: number, y: number) =>
    `${coord(x - ox, decimals)} ${coord(y - oy, decimals)}`;
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  let i = 0;
  let command = "";
  while (i < tokens.length) {
    const token = tokens[i]!;
    if (isCommand(token)) {
      command = token;
      i++;
      if (command === "Z" || command === "z") {
        out.push("h");
        x = startX;
        y = startY;
        continue;
      }
    } else if (!command || command === "Z" || command === "z") {
      throw new Error(`Path data without a command at "${token}"`);
    }
    const upper = command.toUpperCase();
    const arity = ARITY[upper];
    if (arity === undefined) throw new Error(`Unknown path command ${command}`);
    const args = tokens.slice(i, i + arity).map(Number);
    if (args.length < arity || args.some((v) => !Number.isFinite(v)))
      throw new Error(`Path command ${command} lacks its numbers`);
    i += arity;
    const rel = command !== upper;
    const px = (v: number) => (rel ? x + v : v);
    const py = (v: number) => (rel ? y + v : v);
    switch (upper) {
      case "M":
        x = px(args[0]!);
        y = py(args[1]!);
        startX = x;
        startY = y;
        out.push(`${pair(x, y)} m`);
        // Further pairs after a move are lines.
        command = rel ? "l" : "L";
        break;
      case "L":
      case "H":
      case "V":
        if (upper !== "V") x = px(args[0]!);
        if (upper !== "H") y = py(args[upper === "L" ? 1 : 0]!);
        out.push(`${pair(x, y)} l`);
        break;
      case "C": {
        const [a, b, c, e, f, g] = args as [
          number,
          number,
          number,
          number,
          number,
          number,
        ];
        out.push(
          `${pair(px(a), py(b))} ${pair(px(c), py(e))} ${pair(px(f), py(g))} c`,
        );
        x = px(f);
        y = py(g);
        break;
      }
      case "Q": {
        const cx = px(args[0]!);
        const cy = py(args[1]!);
        const ex = px(args[2]!);
        const ey = py(args[3]!);
        out.push(
          `${pair(x + (2 / 3) * (cx - x), y + (2 / 3) * (cy - y))} ${pair(ex + (2 / 3) * (cx - ex), ey + (2 / 3) * (cy - ey))} ${pair(ex, ey)} c`,
        );
        x = ex;
        y = ey;
        break;
      }
      case "A": {
        const to: Point = [px(args[5]!), py(args[6]!)];
        for (const [a, b, c, e, f, g] of arcCurves(
          [x, y],
          args[0]!,
          args[1]!,
          args[2]!,
          args[3] !== 0,
          args[4] !== 0,
          to,
        ))
          out.push(`${pair(a!, b!)} ${pair(c!, e!)} ${pair(f!, g!)} c`);
        [x, y] = to;
        break;
      }
    }
  }
  return out.join("\n");
}
