/** Cell rectangles of a table, grown over the merged areas they touch. */
import {
  colCount,
  originOf,
  rowCount,
  spanAt,
  type TableModel,
} from "./tableModel";

export interface GridRect {
  readonly r1: number;
  readonly c1: number;
  readonly r2: number;
  readonly c2: number;
}

export const rectOf = (
  ar: number,
  ac: number,
  br: number,
  bc: number,
): GridRect => ({
  r1: Math.min(ar, br),
  c1: Math.min(ac, bc),
  r2: Math.max(ar, br),
  c2: Math.max(ac, bc),
});

export const rectContains = (g: GridRect, r: number, c: number) =>
  r >= g.r1 && r <= g.r2 && c >= g.c1 && c <= g.c2;

export const rectCells = (g: GridRect) => (g.r2 - g.r1 + 1) * (g.c2 - g.c1 + 1);

/** `g` grown until it holds every merged area it touches. */
export function growOverMerges(t: TableModel, g: GridRect): GridRect {
  let { r1, c1, r2, c2 } = g;
  r2 = Math.min(r2, rowCount(t) - 1);
  c2 = Math.min(c2, colCount(t) - 1);
  for (let changed = true; changed;) {
    changed = false;
    for (let r = r1; r <= r2; r += 1)
      for (let c = c1; c <= c2; c += 1) {
        const [or, oc] = originOf(t, r, c);
        const [rs, cs] = spanAt(t, or, oc);
        const nr1 = Math.min(r1, or);
        const nc1 = Math.min(c1, oc);
        const nr2 = Math.max(r2, or + Math.max(rs, 1) - 1);
        const nc2 = Math.max(c2, oc + Math.max(cs, 1) - 1);
        if (nr1 !== r1 || nc1 !== c1 || nr2 !== r2 || nc2 !== c2) {
          [r1, c1, r2, c2] = [nr1, nc1, nr2, nc2];
          changed = true;
        }
      }
  }
  return { r1, c1, r2, c2 };
}
