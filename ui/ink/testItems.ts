/** Small item builders for the ink tests. */
import type { InkItem, ItemKind } from "./types";

export function stroke(
  id: string,
  pts: readonly number[] = [0, 0, 0.5, 10, 10, 0.5],
  extra: Partial<InkItem> = {},
): InkItem {
  return {
    id,
    kind: "pen",
    style: "basic",
    pts,
    color: "#1B1B1B",
    size: 3,
    opacity: 1,
    ...extra,
  };
}

export function shape(
  id: string,
  kind: ItemKind,
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  extra: Partial<InkItem> = {},
): InkItem {
  return {
    id,
    kind,
    pts: [x1, y1, 0.5, x2, y2, 0.5],
    color: "#0067C0",
    size: 3,
    opacity: 1,
    ...extra,
  };
}

export const PNG_1PX =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

export function picture(id: string, src = PNG_1PX): InkItem {
  return {
    id,
    kind: "image",
    pts: [0, 0, 0.5, 40, 20, 0.5],
    color: "#000000",
    size: 0,
    opacity: 1,
    src,
  };
}
