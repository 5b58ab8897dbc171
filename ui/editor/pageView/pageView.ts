/**
 * The page view: the note shown as sheets of paper. Invisible spacers before
 * line blocks push whatever would cross a sheet's bottom margin to the top of
 * the next sheet; nothing about pages is written into the note. Switching
 * keeps the line under the middle of the view where it is on screen.
 */
import {
  Facet,
  StateEffect,
  StateField,
  type Extension,
  type Range,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  type BlockInfo,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { motionReduced } from "../../controls/motion";
import "../../styles/pageView.css";
import { measureDrawnOffsets, offsetAt } from "./drawnOffsets";
import { DEFAULT_GEOMETRY, SHEET_GAP, type PageGeometry } from "./pageGeometry";
import {
  paginate,
  type BlockSource,
  type LayoutBlock,
  type PaginationResult,
} from "./pagination";

/** The sheet an editor lays its pages out on; the screen uses the default. */
export const pageGeometry = Facet.define<PageGeometry, PageGeometry>({
  combine: (values) => values[0] ?? DEFAULT_GEOMETRY,
});

/** Sent to the editor root after every layout pass. */
export const PAGE_LAYOUT_EVENT = "qy-pv-layout";

type Animation = "in" | "out" | null;

interface PageViewState {
  readonly on: boolean;
  readonly animation: Animation;
  readonly spacers: DecorationSet;
  readonly pages: number;
}

const switchPage = StateEffect.define<{ on: boolean; animate: boolean }>();
const animationEnded = StateEffect.define<null>();
const placeSpacers = StateEffect.define<PaginationResult>();

class SpacerWidget extends WidgetType {
  constructor(readonly height: number) {
    super();
  }

  override eq(other: SpacerWidget) {
    return other.height === this.height;
  }

  override updateDOM(dom: HTMLElement) {
    dom.style.setProperty("--h", `${this.height}px`);
    return true;
  }

  toDOM() {
    const spacer = document.createElement("div");
    spacer.className = "qy-page-spacer";
    spacer.setAttribute("aria-hidden", "true");
    spacer.style.setProperty("--h", `${this.height}px`);
    const gap = document.createElement("div");
    gap.className = "qy-page-gap";
    spacer.appendChild(gap);
    return spacer;
  }

  override get estimatedHeight() {
    return this.height;
  }

  override ignoreEvent() {
    return true;
  }
}

function spacerRange(from: number, height: number): Range<Decoration> {
  return Decoration.widget({
    widget: new SpacerWidget(height),
    block: true,
    side: -1,
  }).range(from);
}

function withSpacers(
  spacers: DecorationSet,
  result: PaginationResult,
): DecorationSet {
  return spacers.update({
    filter: (from) => from < result.from || from >= result.to,
    filterFrom: result.from,
    filterTo: result.to,
    add: result.spacers.map(([from, height]) => spacerRange(from, height)),
  });
}

const pageViewStart = Facet.define<boolean, boolean>({
  combine: (values) => values.some(Boolean),
});

const pageViewField = StateField.define<PageViewState>({
  create: (state) => ({
    on: state.facet(pageViewStart),
    animation: null,
    spacers: Decoration.none,
    pages: 1,
  }),
  update(value, tr) {
    let next: PageViewState = tr.docChanged
      ? { ...value, spacers: value.spacers.map(tr.changes) }
      : value;
    for (const effect of tr.effects) {
      if (effect.is(switchPage)) {
        const { on, animate } = effect.value;
        next = {
          ...next,
          on,
          animation: animate ? (on ? "in" : "out") : null,
          ...(on || animate ? {} : { spacers: Decoration.none, pages: 1 }),
        };
      } else if (effect.is(animationEnded)) {
        next = next.on
          ? { ...next, animation: null }
          : { ...next, animation: null, spacers: Decoration.none, pages: 1 };
      } else if (effect.is(placeSpacers) && next.on) {
        next = {
          ...next,
          spacers: withSpacers(next.spacers, effect.value),
          pages: effect.value.pages ?? next.pages,
        };
      }
    }
    return next;
  },
  provide: (field) => [
    EditorView.decorations.from(field, (value) => value.spacers),
    EditorView.editorAttributes.from(field, (value): Record<string, string> => {
      if (!value.on && value.animation === null) return {};
      const animation = value.animation ? ` qy-pv-${value.animation}` : "";
      return { class: `qy-pageview${animation}` };
    }),
  ],
});

/** Whether `view` shows sheets now. */
export function pageViewOn(view: EditorView): boolean {
  return view.state.field(pageViewField, false)?.on ?? false;
}

/** The number of sheets `view` lays its note out on. */
export function pageCount(view: EditorView): number {
  return view.state.field(pageViewField, false)?.pages ?? 1;
}

/** The spacer heights of `view` and the content height, which settle together. */
export function layoutKey(view: EditorView): string {
  const heights: number[] = [];
  const spacers = view.state.field(pageViewField, false)?.spacers;
  spacers?.between(0, view.state.doc.length, (_from, _to, value) => {
    const widget = value.spec.widget;
    if (widget instanceof SpacerWidget) heights.push(widget.height);
  });
  return `${heights.join(",")}|${view.contentDOM.offsetHeight}`;
}

const HEADING = /^#{1,6}\s/;
/** Layout passes in a row that may follow each other's own height changes. */
const CHAIN_LIMIT = 6;
const SETTLE_MS = 400;

function zoomOf(view: EditorView): number {
  const zoom = parseFloat(
    getComputedStyle(view.dom).getPropertyValue("--qy-zoom"),
  );
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

function animationMs(view: EditorView): number {
  if (motionReduced()) return 0;
  const value = getComputedStyle(view.dom)
    .getPropertyValue("--qy-dur-expand")
    .trim();
  const ms = value.endsWith("ms")
    ? parseFloat(value)
    : value.endsWith("s")
      ? parseFloat(value) * 1000
      : NaN;
  return Number.isFinite(ms) ? ms : 333;
}

function blockSource(view: EditorView): BlockSource {
  const { state } = view;
  const spacers = state.field(pageViewField).spacers;
  const spacerAt = (pos: number) => {
    let height = 0;
    spacers.between(pos, pos, (from, _to, value) => {
      const widget = value.spec.widget;
      if (from === pos && widget instanceof SpacerWidget)
        height = widget.height;
    });
    return height;
  };
  const offsets = measureDrawnOffsets(view);
  const layout = (block: BlockInfo): LayoutBlock => {
    const offset = offsetAt(offsets, block.from);
    return {
      from: block.from,
      top: block.top + offset,
      height: block.height + offsetAt(offsets, block.to + 1) - offset,
      spacer: spacerAt(block.from),
      heading: HEADING.test(state.doc.lineAt(block.from).text),
    };
  };
  const at = (pos: number) => layout(view.lineBlockAt(pos));
  return {
    at,
    next: (block) => {
      const end = view.lineBlockAt(block.from).to;
      return end >= state.doc.length ? null : at(end + 1);
    },
    previous: (block) => (block.from === 0 ? null : at(block.from - 1)),
  };
}

/** Schedules layout passes: at most one per frame, from the lowest change. */
class Paginator {
  private dirty = Infinity;
  private changedTo = -1;
  private frame = 0;
  private chain = 0;
  private settleUntil = 0;
  private animationTimer = 0;
  private width = -1;

  constructor(private readonly view: EditorView) {
    if (view.state.field(pageViewField).on) this.mark(0, Infinity);
  }

  update(update: ViewUpdate) {
    const before = update.startState.field(pageViewField);
    const after = update.state.field(pageViewField);
    const switched = update.transactions.some((tr) =>
      tr.effects.some((effect) => effect.is(switchPage)),
    );
    if (switched) {
      this.chain = 0;
      this.settleUntil = 0;
      if (after.animation !== null) this.endAnimationLater();
    }
    if (!after.on) return;
    if (update.viewportChanged) this.chain = 0;
    if (switched && !before.on) this.mark(0, Infinity);
    if (update.docChanged) {
      this.chain = 0;
      this.settleUntil = 0;
      update.changes.iterChangedRanges((_fromA, _toA, fromB, toB) =>
        this.mark(fromB, toB),
      );
    }
    // Spacers change the content's height, which counts as a geometry
    // change too; only a new width or zoom lays every sheet out again.
    const width = update.geometryChanged
      ? update.view.contentDOM.clientWidth
      : this.width;
    if (width !== this.width) {
      this.width = width;
      this.chain = 0;
      this.mark(0, Infinity);
    } else if (update.heightChanged && Date.now() > this.settleUntil) {
      // Any drawn block may have a new measured height.
      const { from, to } = update.view.viewport;
      this.mark(from, to);
    }
  }

  private endAnimationLater() {
    clearTimeout(this.animationTimer);
    this.animationTimer = window.setTimeout(() => {
      this.view.dispatch({ effects: animationEnded.of(null) });
      // The whole note is laid out once more when the sheets have settled.
      this.settleUntil = Date.now() + SETTLE_MS;
      if (pageViewOn(this.view)) this.mark(0, Infinity);
    }, animationMs(this.view));
  }

  private mark(from: number, to: number) {
    this.dirty = Math.min(this.dirty, from);
    this.changedTo = Math.max(this.changedTo, to);
    if (this.frame === 0) this.frame = requestAnimationFrame(() => this.run());
  }

  private run() {
    this.frame = 0;
    if (document.documentElement.classList.contains("qy-zooming")) {
      this.frame = requestAnimationFrame(() => this.run());
      return;
    }
    const view = this.view;
    if (!pageViewOn(view) || this.dirty === Infinity) return;
    if (this.chain >= CHAIN_LIMIT) return;
    const dirty = Math.min(this.dirty, view.state.doc.length);
    const changedTo = this.changedTo;
    this.dirty = Infinity;
    this.changedTo = -1;
    view.requestMeasure({
      read: (v) => {
        const geometry = v.state.facet(pageGeometry);
        const zoom = zoomOf(v);
        const scaled = {
          width: geometry.width * zoom,
          height: geometry.height * zoom,
          margin: geometry.margin * zoom,
        };
        const gap = SHEET_GAP * zoom;
        return {
          result: paginate(blockSource(v), scaled, dirty, changedTo, gap),
          scaled,
          gap,
        };
      },
      write: ({ result, scaled, gap }, v) => {
        const pages = result.pages ?? pageCount(v);
        v.contentDOM.style.setProperty(
          "--qy-pv-height",
          `${pages * scaled.height + (pages - 1) * gap}px`,
        );
        const current = v.state.field(pageViewField);
        if (changesSomething(current, result)) {
          this.chain += 1;
          // Views cannot take transactions while they measure.
          queueMicrotask(() => {
            if (pageViewOn(v)) v.dispatch({ effects: placeSpacers.of(result) });
          });
        } else this.chain = 0;
        v.dom.dispatchEvent(new Event(PAGE_LAYOUT_EVENT));
      },
    });
  }

  destroy() {
    cancelAnimationFrame(this.frame);
    clearTimeout(this.animationTimer);
  }
}

function changesSomething(
  state: PageViewState,
  result: PaginationResult,
): boolean {
  if (result.pages !== null && result.pages !== state.pages) return true;
  const before: Array<[number, number]> = [];
  state.spacers.between(
    result.from,
    Math.min(result.to, Number.MAX_SAFE_INTEGER),
    (from, _to, value) => {
      const widget = value.spec.widget;
      if (
        from >= result.from &&
        from < result.to &&
        widget instanceof SpacerWidget
      )
        before.push([from, widget.height]);
    },
  );
  return (
    before.length !== result.spacers.length ||
    before.some(
      ([from, height], i) =>
        result.spacers[i]![0] !== from || result.spacers[i]![1] !== height,
    )
  );
}

const paginator = ViewPlugin.fromClass(Paginator);

/** The page view, on from the start when `on`. */
export function pageView(on: boolean): Extension {
  return [pageViewStart.of(on), pageViewField, paginator];
}

/** How long the middle line is held in place after a switch, beyond the animation. */
const ANCHOR_EXTRA_MS = 20 + 450;
const ANCHOR_MAX_TOP = 300;
const ANCHOR_LIMIT_MS = 3000;

/**
 * Switches `view` to sheets or back, keeping the line under the middle of
 * the view at its height on screen while the layout changes.
 */
export function switchPageView(view: EditorView, on: boolean): void {
  if (pageViewOn(view) === on) return;
  const scroller = view.scrollDOM.getBoundingClientRect();
  const pos = view.posAtCoords({
    x: scroller.left + scroller.width / 2,
    y: scroller.top + Math.min(scroller.height / 2, ANCHOR_MAX_TOP),
  });
  const animate = !motionReduced();
  const topOf = (at: number) =>
    view.coordsAtPos(at)?.top ?? view.lineBlockAt(at).top + view.documentTop;
  const wanted = pos === null ? 0 : topOf(pos);
  view.dispatch({ effects: switchPage.of({ on, animate }) });
  if (pos === null) return;
  const started = performance.now();
  let until = started + animationMs(view) + ANCHOR_EXTRA_MS;
  // Sheets still being placed on a slow machine keep the line held a while.
  const extend = () =>
    (until = Math.min(
      Math.max(until, performance.now() + ANCHOR_EXTRA_MS),
      started + ANCHOR_LIMIT_MS,
    ));
  view.dom.addEventListener(PAGE_LAYOUT_EVENT, extend);
  const hold = () => {
    if (!view.dom.isConnected) return;
    view.requestMeasure({
      read: () => topOf(pos) - wanted,
      write: (drift) => {
        if (Math.abs(drift) >= 0.4) view.scrollDOM.scrollTop += drift;
      },
    });
    if (performance.now() < until) requestAnimationFrame(hold);
    else view.dom.removeEventListener(PAGE_LAYOUT_EVENT, extend);
  };
  requestAnimationFrame(hold);
}
