/**
 * Which PDF pages a canvas becomes and which items each page shows: one
 * page around all the ink of an infinite canvas, one page per canvas page
 * otherwise, each scaled down when a side would pass the PDF page limit.
 */
import {
  bounds,
  imageBox,
  pageRect,
  polyOf,
  strokePage,
} from "../../ink/geometry";
import {
  LETTER_H,
  LETTER_W,
  type InkItem,
  type PageGeometry,
  type Rect,
} from "../../ink/types";
import { MAX_PAGE_POINTS, POINTS_PER_UNIT } from "../format";

/** Room left around the ink of an infinite canvas, in canvas units. */
export const INFINITE_PAD = 40;
/** Smallest side of an infinite canvas's page, in canvas units. */
export const INFINITE_MIN_SIDE = 400;

export interface OutputPage extends Rect {
  /** Points per canvas unit: 0.75, or less for a page scaled into the PDF size limit. */
  readonly unit: number;
}

/** Points per unit for a page of w x h units: 0.75 unless a side would pass the limit. */
export function unitFor(w: number, h: number): number {
  const longest = Math.max(w, h) * POINTS_PER_UNIT;
  return longest > MAX_PAGE_POINTS
    ? (POINTS_PER_UNIT * MAX_PAGE_POINTS) / longest
    : POINTS_PER_UNIT;
}

export function outputPage(box: Rect): OutputPage {
  return { ...box, unit: unitFor(box.w, box.h) };
}

/** The one page of an infinite canvas: the box around every item outline, padded. */
export function infinitePage(items: readonly InkItem[]): OutputPage {
  const box = bounds(items.map(polyOf), INFINITE_PAD);
  if (!box) return outputPage({ x: 0, y: 0, w: LETTER_W, h: LETTER_H });
  return outputPage({
    x: box.x,
    y: box.y,
    w: Math.max(INFINITE_MIN_SIDE, box.w),
    h: Math.max(INFINITE_MIN_SIDE, box.h),
  });
}

/** One page per canvas page, at the page's own box. */
export function paperPages(
  geometry: PageGeometry,
  count: number,
): OutputPage[] {
  return Array.from({ length: count }, (_, i) =>
    outputPage(pageRect(geometry, i)),
  );
}

/**
 * The items each page draws, in stacking order. On paged canvases a stroke
 * or shape belongs to the page of its first point and is left out when it
 * lies wholly above or below that page; a picture is drawn on every page it
 * touches. An infinite canvas's page draws everything.
 */
export function itemsByPage(
  items: readonly InkItem[],
  pages: readonly OutputPage[],
  paged: (PageGeometry & { readonly n: number }) | null,
): InkItem[][] {
  const byPage: InkItem[][] = pages.map(() => []);
  for (const item of items) {
    const outline = polyOf(item);
    if (outline.length === 0) continue;
    if (!paged) {
      byPage[0]?.push(item);
      continue;
    }
    if (item.kind === "image") {
      const box = imageBox(item).box;
      pages.forEach((page, i) => {
        if (box.y <= page.y + page.h && box.y + box.h >= page.y)
          byPage[i]!.push(item);
      });
      continue;
    }
    const index = strokePage(item, paged.n, paged);
    const page = pages[index];
    const reach = bounds([outline], item.size / 2 + 2);
    if (!page || !reach) continue;
    if (reach.y > page.y + page.h || reach.y + reach.h < page.y) continue;
    byPage[index]!.push(item);
  }
  return byPage;
}
