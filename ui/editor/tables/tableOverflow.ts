/**
 * A table wider than the editor line: its scroll container grows to the
 * right up to a margin before the editor's right edge and scrolls beyond
 * that, with fades on the sides that hide more columns. A wheel over the
 * table scrolls it sideways and the note up and down.
 */
import type { EditorView } from "@codemirror/view";
import { overflowSides } from "../overflowFades";

/** The room kept between a widened table and the editor's right edge. */
const RIGHT_MARGIN_PX = 24;
/** A wheel step in lines moves this far. */
const LINE_PX = 24;

export class TableOverflow {
  private frame = -1;
  private readonly observer: ResizeObserver;
  private watched: HTMLElement | null = null;

  constructor(
    private readonly view: EditorView,
    private readonly wrap: HTMLElement,
    private readonly scroll: HTMLElement,
  ) {
    this.observer = new ResizeObserver(() => this.schedule());
    this.observer.observe(wrap);
    scroll.addEventListener("scroll", this.schedule, { passive: true });
    wrap.addEventListener("wheel", this.onWheel, { passive: false });
    window.addEventListener("resize", this.schedule);
    this.schedule();
  }

  /** Follows the size of `table`, the one now inside the scroll container. */
  watch(table: HTMLElement): void {
    if (this.watched) this.observer.unobserve(this.watched);
    this.watched = table;
    this.observer.observe(table);
    this.schedule();
  }

  readonly schedule = (): void => {
    if (this.frame >= 0) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = -1;
      this.measure();
    });
  };

  private measure(): void {
    const { wrap, scroll } = this;
    const table = scroll.querySelector<HTMLElement>(".cm-table");
    if (!table || !wrap.isConnected) return;
    const natural = table.offsetWidth;
    const line = wrap.clientWidth;
    const overflow = natural > line + 1;
    let width = "";
    if (overflow) {
      const scroller = this.view.scrollDOM;
      const box = scroller.getBoundingClientRect();
      const scale = box.width / (scroller.offsetWidth || box.width) || 1;
      const right = box.left + scroller.clientWidth * scale;
      const room =
        (right - wrap.getBoundingClientRect().left) / scale - RIGHT_MARGIN_PX;
      width = `${Math.round(Math.max(line, Math.min(natural, room)))}px`;
    }
    if (scroll.style.width !== width) scroll.style.width = width;
    const sides = overflow
      ? overflowSides(scroll)
      : { left: false, right: false };
    wrap.classList.toggle("cm-table-overflow", overflow);
    wrap.classList.toggle("cm-table-fade-left", sides.left);
    wrap.classList.toggle("cm-table-fade-right", sides.right);
  }

  private readonly onWheel = (event: WheelEvent): void => {
    if (event.ctrlKey || event.metaKey) return;
    const scroller = this.view.scrollDOM;
    const unit = (page: number) =>
      event.deltaMode === 1 ? LINE_PX : event.deltaMode === 2 ? page : 1;
    const sideways =
      event.shiftKey && event.deltaX === 0 ? event.deltaY : event.deltaX;
    const down = event.shiftKey ? 0 : event.deltaY;
    event.preventDefault();
    this.scroll.scrollLeft += sideways * unit(this.scroll.clientWidth);
    scroller.scrollTop += down * unit(scroller.clientHeight);
  };

  destroy(): void {
    cancelAnimationFrame(this.frame);
    this.observer.disconnect();
    this.scroll.removeEventListener("scroll", this.schedule);
    this.wrap.removeEventListener("wheel", this.onWheel);
    window.removeEventListener("resize", this.schedule);
  }
}
