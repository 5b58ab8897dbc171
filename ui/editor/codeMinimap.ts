/**
 * The minimap of longer code files: every line drawn 3 px tall as bars of
 * its words beside the editor's right edge, with a slider for the visible
 * part. Pressing or dragging on it scrolls the editor there.
 */
import { Compartment, type Extension } from "@codemirror/state";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";

/** Files with more lines than this get a minimap. */
export const MINIMAP_MIN_LINES = 20;
const WIDTH_PX = 96;
const LINE_PX = 3;
const CHAR_PX = 1.2;
const TAB_PX = 4.8;
const BAR_PX = 1.8;
const LEFT_PX = 4;
const MIN_SLIDER_PX = 12;

export interface MinimapGeometry {
  /** Height of the slider, px. */
  readonly slider: number;
  /** How far the minimap itself is scrolled, px. */
  readonly offset: number;
  /** Top of the slider within the minimap, px. */
  readonly sliderTop: number;
}

/** Where the slider sits for a scroller and a minimap of `lines` lines, `height` px tall. */
export function minimapGeometry(
  lines: number,
  height: number,
  scroller: { scrollTop: number; scrollHeight: number; clientHeight: number },
): MinimapGeometry {
  const content = lines * LINE_PX;
  const ratio = scroller.scrollHeight / Math.max(1, content);
  const slider = Math.max(
    MIN_SLIDER_PX,
    Math.min(height, scroller.clientHeight / ratio),
  );
  const top = scroller.scrollTop / ratio;
  const offset =
    content > height
      ? Math.min(
          content - height,
          Math.max(
            0,
            (top / Math.max(1, content - slider)) * (content - height),
          ),
        )
      : 0;
  return { slider, offset, sliderTop: top - offset };
}

class Minimap {
  readonly dom: HTMLDivElement;
  readonly canvas: HTMLCanvasElement;
  readonly slider: HTMLDivElement;
  frame = -1;
  offset = 0;
  readonly themeWatch: MutationObserver;

  constructor(readonly view: EditorView) {
    this.dom = document.createElement("div");
    this.dom.className = "qy-minimap";
    this.dom.setAttribute("aria-hidden", "true");
    this.canvas = document.createElement("canvas");
    this.slider = document.createElement("div");
    this.slider.className = "qy-minimap-slider";
    this.dom.append(this.canvas, this.slider);
    view.dom.append(this.dom);
    view.scrollDOM.addEventListener("scroll", this.schedule, { passive: true });
    this.dom.addEventListener("pointerdown", this.press);
    this.themeWatch = new MutationObserver(this.schedule);
    this.themeWatch.observe(document.documentElement, { attributes: true });
    this.schedule();
  }

  update(update: ViewUpdate) {
    if (
      update.docChanged ||
      update.geometryChanged ||
      update.viewportChanged ||
      update.heightChanged
    )
      this.schedule();
  }

  readonly schedule = () => {
    if (this.frame >= 0) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = -1;
      this.draw();
    });
  };

  draw() {
    const { view, canvas } = this;
    const scroller = view.scrollDOM;
    // The minimap sits left of the scroller's own scroll bar.
    const bar = scroller.offsetWidth - scroller.clientWidth;
    this.dom.style.right = `${bar}px`;
    const height = this.dom.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(WIDTH_PX * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = `${WIDTH_PX}px`;
    canvas.style.height = `${height}px`;
    const doc = view.state.doc;
    const geometry = minimapGeometry(doc.lines, height, scroller);
    this.offset = geometry.offset;
    this.slider.style.height = `${geometry.slider}px`;
    this.slider.style.transform = `translateY(${geometry.sliderTop}px)`;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, WIDTH_PX, height);
    context.fillStyle = getComputedStyle(view.dom).color;
    context.globalAlpha = 0.45;
    const first = Math.floor(geometry.offset / LINE_PX) + 1;
    const last = Math.min(
      doc.lines,
      Math.ceil((geometry.offset + height) / LINE_PX),
    );
    for (let n = first; n <= last; n += 1) {
      const y = (n - 1) * LINE_PX - geometry.offset;
      drawLine(context, doc.line(n).text, y);
    }
  }

  readonly press = (event: PointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    this.dom.setPointerCapture(event.pointerId);
    const move = (moved: PointerEvent) => this.scrollTo(moved.clientY);
    const release = () => {
      this.dom.removeEventListener("pointermove", move);
      this.dom.removeEventListener("pointerup", release);
      this.dom.removeEventListener("pointercancel", release);
    };
    this.dom.addEventListener("pointermove", move);
    this.dom.addEventListener("pointerup", release);
    this.dom.addEventListener("pointercancel", release);
    this.scrollTo(event.clientY);
  };

  scrollTo(clientY: number) {
    const scroller = this.view.scrollDOM;
    const point = clientY - this.dom.getBoundingClientRect().top;
    const content = this.view.state.doc.lines * LINE_PX;
    const target =
      (point + this.offset) * (scroller.scrollHeight / Math.max(1, content));
    scroller.scrollTop = target - scroller.clientHeight / 2;
  }

  destroy() {
    cancelAnimationFrame(this.frame);
    this.themeWatch.disconnect();
    this.view.scrollDOM.removeEventListener("scroll", this.schedule);
    this.dom.remove();
  }
}

function drawLine(context: CanvasRenderingContext2D, text: string, y: number) {
  let x = LEFT_PX;
  let runStart = -1;
  const flush = (end: number) => {
    if (runStart < 0) return;
    const width = Math.min((end - runStart) * CHAR_PX, WIDTH_PX - x);
    if (width > 0) context.fillRect(x, y, width, BAR_PX);
    x += (end - runStart) * CHAR_PX;
    runStart = -1;
  };
  for (let i = 0; i < text.length && x < WIDTH_PX; i += 1) {
    const char = text[i];
    if (char === " " || char === "\t") {
      flush(i);
      x += char === " " ? CHAR_PX : TAB_PX;
    } else if (runStart < 0) runStart = i;
  }
  flush(text.length);
}

const minimapView = [
  ViewPlugin.fromClass(Minimap),
  EditorView.theme({ ".cm-content": { marginRight: `${WIDTH_PX}px` } }),
];

const minimapSlot = new Compartment();

const noMinimap: Extension = [];

function minimapFor(lines: number): Extension {
  return lines > MINIMAP_MIN_LINES ? minimapView : noMinimap;
}

/** Fills the minimap slot past 20 lines and empties it at 20 or fewer. */
const minimapSwitch = ViewPlugin.fromClass(
  class {
    live = true;
    constructor(readonly view: EditorView) {}
    update(update: ViewUpdate) {
      if (!update.docChanged) return;
      const was = update.startState.doc.lines > MINIMAP_MIN_LINES;
      const is = update.state.doc.lines > MINIMAP_MIN_LINES;
      if (was === is) return;
      // Reconfiguring inside an update is not allowed; do it right after.
      queueMicrotask(() => {
        const { state } = this.view;
        const wanted = minimapFor(state.doc.lines);
        if (this.live && minimapSlot.get(state) !== wanted)
          this.view.dispatch({ effects: minimapSlot.reconfigure(wanted) });
      });
    }
    destroy() {
      this.live = false;
    }
  },
);

/** The minimap of a code editor whose text is `doc` now. */
export function codeMinimap(lines: number): Extension {
  return [minimapSlot.of(minimapFor(lines)), minimapSwitch];
}
