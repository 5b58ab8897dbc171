/**
 * Shows a new document zoom: the factor goes to `--qy-zoom` on the root, and
 * with a mounted editor the change is first played as a quick scale of the
 * editor's content about the viewport's centre, after which the text that
 * was at the centre is kept there.
 */
import type { EditorView } from "@codemirror/view";
import { motionReduced } from "../../controls/motion";
import { activeEditor } from "../../editor/activeEditor";

const SCALE_MS = 140;
const SETTLE_MS = 160;
/** Frames during which the centre is held while the editor re-measures. */
const HOLD_FRAMES = 20;
/** Jumps this large finish at once instead of scaling a blurred page. */
const MIN_RATIO = 0.6;
const MAX_RATIO = 1.6;

interface Running {
  readonly view: EditorView;
  readonly scroller: HTMLElement;
  readonly children: readonly HTMLElement[];
  /** The text at the viewport's centre before the scale began. */
  readonly anchor: Anchor;
  /** The zoom the page shows under the transforms. */
  readonly base: number;
  from: number;
  to: number;
  started: number;
  scale: number;
  frame: number;
  settle: ReturnType<typeof setTimeout> | undefined;
}

let shown: number | null = null;
let running: Running | null = null;
let stopHolding: (() => void) | null = null;

const easeOut = (t: number) => 1 - (1 - t) ** 3;

function setFactor(zoom: number) {
  document.documentElement.style.setProperty("--qy-zoom", String(zoom / 100));
  shown = zoom;
}

/** The zoom the page shows or is heading to; null before the first one. */
export function shownZoom(): number | null {
  return running ? running.base * running.to : shown;
}

interface Anchor {
  readonly pos: number;
  readonly fraction: number;
  readonly xFraction: number;
}

function centreY(view: EditorView): number {
  const box = view.scrollDOM.getBoundingClientRect();
  return box.top + view.scrollDOM.clientHeight / 2 - view.documentTop;
}

function anchorAtCentre(view: EditorView): Anchor {
  const y = centreY(view);
  const block = view.lineBlockAtHeight(y);
  const { scrollLeft, scrollWidth, clientWidth } = view.scrollDOM;
  return {
    pos: block.from,
    fraction: block.height > 0 ? (y - block.top) / block.height : 0,
    xFraction:
      scrollWidth > 0 ? (scrollLeft + clientWidth / 2) / scrollWidth : 0,
  };
}

/** Keeps `anchor` at the viewport's centre while the editor settles at its new size. */
function holdCentre(view: EditorView, anchor: Anchor) {
  stopHolding?.();
  let frames = 0;
  let frame = 0;
  const scroller = view.scrollDOM;
  const hold = () => {
    view.requestMeasure({
      read: () => {
        const block = view.lineBlockAt(
          Math.min(anchor.pos, view.state.doc.length),
        );
        const wanted = block.top + anchor.fraction * block.height;
        return {
          dy: wanted - centreY(view),
          left:
            anchor.xFraction * scroller.scrollWidth - scroller.clientWidth / 2,
        };
      },
      write: ({ dy, left }) => {
        if (Math.abs(dy) >= 0.5) scroller.scrollTop += dy;
        if (scroller.scrollWidth > scroller.clientWidth)
          scroller.scrollLeft = Math.max(0, left);
      },
    });
  };
  const tick = () => {
    hold();
    frames += 1;
    if (frames < HOLD_FRAMES) frame = requestAnimationFrame(tick);
    else stop();
  };
  const onWheel = (event: WheelEvent) => {
    if (!event.ctrlKey) stop();
  };
  const events: [string, EventListener][] = [
    ["wheel", onWheel as EventListener],
    ["pointerdown", () => stop()],
    ["keydown", () => stop()],
    ["touchstart", () => stop()],
  ];
  function stop() {
    cancelAnimationFrame(frame);
    for (const [name, listener] of events)
      window.removeEventListener(name, listener, true);
    if (stopHolding === stop) stopHolding = null;
  }
  for (const [name, listener] of events)
    window.addEventListener(name, listener, true);
  stopHolding = stop;
  tick();
}

function clearTransforms(run: Running) {
  for (const child of run.children) {
    child.style.transform = "";
    child.style.transformOrigin = "";
  }
  delete run.scroller.dataset.osbFreeze;
  document.documentElement.classList.remove("qy-zooming");
}

function finish(run: Running) {
  cancelAnimationFrame(run.frame);
  clearTimeout(run.settle);
  running = null;
  clearTransforms(run);
  setFactor(Math.round(run.base * run.to));
  if (run.view.dom.isConnected) holdCentre(run.view, run.anchor);
}

function step(run: Running, now: number) {
  const t = Math.min(1, (now - run.started) / SCALE_MS);
  run.scale = run.from + (run.to - run.from) * easeOut(t);
  for (const child of run.children)
    child.style.transform = `scale(${run.scale})`;
  if (t < 1) {
    run.frame = requestAnimationFrame((time) => step(run, time));
    return;
  }
  run.settle = setTimeout(() => finish(run), SETTLE_MS);
}

function start(view: EditorView, base: number, target: number) {
  const scroller = view.scrollDOM;
  const anchor = anchorAtCentre(view);
  const children = [...scroller.children].filter(
    (child): child is HTMLElement => child instanceof HTMLElement,
  );
  document.documentElement.classList.add("qy-zooming");
  scroller.dataset.osbFreeze = "";
  const centreX = scroller.scrollLeft + scroller.clientWidth / 2;
  const centreTop = scroller.scrollTop + scroller.clientHeight / 2;
  for (const child of children)
    child.style.transformOrigin = `${centreX - child.offsetLeft}px ${centreTop - child.offsetTop}px`;
  const run: Running = {
    view,
    scroller,
    children,
    anchor,
    base,
    from: 1,
    to: target / base,
    started: performance.now(),
    scale: 1,
    frame: 0,
    settle: undefined,
  };
  running = run;
  run.frame = requestAnimationFrame((time) => step(run, time));
}

/** Shows `zoom` (percent), animated when an editor is mounted and motion is allowed. */
export function showZoom(zoom: number): void {
  if (running) {
    const run = running;
    const ratio = zoom / run.base;
    if (ratio === run.to) return;
    cancelAnimationFrame(run.frame);
    clearTimeout(run.settle);
    if (ratio < MIN_RATIO || ratio > MAX_RATIO) {
      run.to = ratio;
      finish(run);
      return;
    }
    run.from = run.scale;
    run.to = ratio;
    run.started = performance.now();
    run.frame = requestAnimationFrame((time) => step(run, time));
    return;
  }
  if (zoom === shown) return;
  const view = activeEditor();
  const base = shown;
  if (
    base === null ||
    !view?.dom.isConnected ||
    motionReduced() ||
    zoom / base < MIN_RATIO ||
    zoom / base > MAX_RATIO
  ) {
    const anchor =
      view?.dom.isConnected && base !== null ? anchorAtCentre(view) : null;
    setFactor(zoom);
    if (view && anchor) holdCentre(view, anchor);
    return;
  }
  start(view, base, zoom);
}

/** Ends a running animation at its target, as a teardown needs. */
export function settleZoom(): void {
  if (running) finish(running);
}
