/**
 * Ink and pictures of one output page as content operators: each stroke's
 * path as the screen draws it, in its colour and opacity, pictures as shared
 * image objects turned and cropped as they are shown.
 */
import { draw } from "../../ink/draw";
import { imageBox, rotateAbout } from "../../ink/geometry";
import { adaptColor, type InkAdaptation } from "../../ink/paint";
import type { InkItem } from "../../ink/types";
import { cm, fillColor, num, rgbOf, strokeColor } from "./contentText";
import { pathOperators } from "./pathOperators";

/** Where canvas units land: canvas point (px, py) goes to ((px - ox) u, height - (py - oy) u). */
export interface Placement {
  readonly ox: number;
  readonly oy: number;
  /** Height of the drawing area in points. */
  readonly height: number;
  /** Points per canvas unit. */
  readonly unit: number;
}

/** Names of resources on the page being written. */
export interface PageResources {
  /** The graphics-state name for fill and stroke opacity. */
  opacity(fill: number, stroke: number): string | null;
  /** The image name of a picture, or null when it could not be embedded. */
  picture(src: string): string | null;
}

function pathText(
  item: InkItem,
  at: Placement,
  adapt: InkAdaptation,
  res: PageResources,
): string {
  const record = draw(item);
  if (!record.d) return "";
  const filled = record.fill !== "none";
  const stroked = record.stroke !== "none" && record.sw > 0;
  if (!filled && !stroked) return "";
  const out = ["q"];
  const gs = res.opacity(
    record.opacity * (record.fillOpacity ?? 1),
    record.opacity * (record.strokeOpacity ?? 1),
  );
  if (gs) out.push(`/${gs} gs`);
  out.push("1 j");
  // Points are written relative to the page's origin, so the flip needs no translation of its own.
  out.push(cm([at.unit, 0, 0, -at.unit, 0, at.height]));
  if (filled) out.push(fillColor(rgbOf(adaptColor(record.fill, adapt))));
  if (stroked) {
    out.push(strokeColor(rgbOf(adaptColor(record.stroke, adapt))));
    out.push(`${num(record.sw)} w`);
    out.push(`${record.cap === "round" ? 1 : 0} J`);
  }
  // A filled outline is the stroke's width itself and keeps the path text's 0.01; a
  // stroked centre line or shape is placed to 0.1 unit, as precise as its stored points.
  out.push(pathOperators(record.d, at.ox, at.oy, stroked ? 1 : 2));
  out.push(filled && stroked ? "B" : filled ? "f" : "S");
  out.push("Q");
  return out.join("\n");
}

function pictureText(item: InkItem, at: Placement, res: PageResources): string {
  const name = item.src ? res.picture(item.src) : null;
  if (!name) return "";
  const box = imageBox(item);
  const { full, rot } = box;
  const [bx, by] = rotateAbout(
    [full.x + full.w / 2, full.y + full.h / 2],
    box.cx,
    box.cy,
    (rot * Math.PI) / 2,
  );
  const u = at.unit;
  const out = ["q"];
  const gs = res.opacity(item.opacity, item.opacity);
  if (gs) out.push(`/${gs} gs`);
  if (box.cropped) {
    const v = box.box;
    out.push(
      `${num((v.x - at.ox) * u)} ${num(at.height - (v.y + v.h - at.oy) * u)} ${num(v.w * u)} ${num(v.h * u)} re W n`,
    );
  }
  const angle = (-rot * Math.PI) / 2;
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  out.push(cm([c, s, -s, c, (bx - at.ox) * u, at.height - (by - at.oy) * u]));
  const w = full.w * u;
  const h = full.h * u;
  out.push(cm([w, 0, 0, h, -w / 2, -h / 2]));
  out.push(`/${name} Do`);
  out.push("Q");
  return out.join("\n");
}

/** The content text of a page's items, in stacking order. */
export function inkText(
  items: readonly InkItem[],
  at: Placement,
  adapt: InkAdaptation,
  res: PageResources,
): string {
  const parts: string[] = [];
  for (const item of items) {
    try {
      const text =
        item.kind === "image"
          ? pictureText(item, at, res)
          : pathText(item, at, adapt, res);
      if (text) parts.push(text);
    } catch (error) {
      // One item that cannot be written must not cost the rest of the page.
      console.error("Could not write ink item to PDF", error);
    }
  }
  return parts.join("\n");
}
