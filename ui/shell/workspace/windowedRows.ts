/**
 * Which rows of a long list of fixed-height rows its scrolling panel shows:
 * only those (and a few either side) are put in the page, since laying out
 * tens of thousands of rows would cost every key press in the editor beside
 * them.
 */
import { useLayoutEffect, useState, type RefObject } from "react";

/** Rows kept in the page above and below the visible ones. */
const OVERSCAN = 12;

export interface RowWindow {
  readonly first: number;
  /** One past the last row in the page. */
  readonly end: number;
}

/** The rows of `count` rows `rowHeight` high starting `listTop` px into a panel scrolled to `scrollTop` with `height` px visible. */
export function rowWindow(
  count: number,
  rowHeight: number,
  listTop: number,
  scrollTop: number,
  height: number,
): RowWindow {
  const top = scrollTop - listTop;
  const first = Math.max(0, Math.floor(top / rowHeight) - OVERSCAN);
  const end = Math.min(count, Math.ceil((top + height) / rowHeight) + OVERSCAN);
  return { first: Math.min(first, count), end: Math.max(end, 0) };
}

function sameWindow(a: RowWindow, b: RowWindow): boolean {
  return a.first === b.first && a.end === b.end;
}

/** The window of `count` rows of `list`, following its scrolling ancestor's scroll and size. */
export function useRowWindow(
  list: RefObject<HTMLElement | null>,
  count: number,
  rowHeight: number,
): RowWindow {
  const [shown, setShown] = useState<RowWindow>(() =>
    rowWindow(count, rowHeight, 0, 0, 0),
  );
  useLayoutEffect(() => {
    const element = list.current;
    const panel = element?.parentElement;
    if (!element || !panel) return;
    const measure = () => {
      const listTop =
        element.getBoundingClientRect().top -
        panel.getBoundingClientRect().top +
        panel.scrollTop;
      const next = rowWindow(
        count,
        rowHeight,
        listTop,
        panel.scrollTop,
        panel.clientHeight,
      );
      setShown((previous) => (sameWindow(previous, next) ? previous : next));
    };
    measure();
    panel.addEventListener("scroll", measure, { passive: true });
    const resize = new ResizeObserver(measure);
    resize.observe(panel);
    return () => {
      panel.removeEventListener("scroll", measure);
      resize.disconnect();
    };
  }, [list, count, rowHeight]);
  return shown;
}
