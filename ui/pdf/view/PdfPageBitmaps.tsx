/**
 * The drawn bitmaps of one PDF page near the view: a base bitmap of the
 * whole page at a modest pixel ratio, and, once zooming in has settled, a
 * sharp overlay of just the part that shows.
 */
import type { PDFDocumentProxy, RenderTask } from "pdfjs-dist";
import { useEffect, useRef, useState } from "react";
import type { Rect } from "../../ink/types";
import { DRAW_REACH, visiblePart } from "./nearPages";
import { SHARP_SETTLE_MS, baseRatio, sharpRatio } from "./pixelRatios";
import { renderRegion } from "./renderRegion";
import { useSourcePage } from "./useSourceDoc";

export interface PageBitmapsProps {
  readonly doc: PDFDocumentProxy;
  readonly source: number;
  readonly turns: number;
  readonly rect: Rect;
  readonly distance: number;
  readonly zoom: number;
  /** The canvas rectangle the area shows. */
  readonly visible: Rect;
}

function placed(className: string, region: Rect): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.className = className;
  canvas.style.left = `${region.x}px`;
  canvas.style.top = `${region.y}px`;
  canvas.style.width = `${region.w}px`;
  canvas.style.height = `${region.h}px`;
  return canvas;
}

/** Frees a bitmap at once instead of whenever the collector runs. */
function release(canvas: HTMLCanvasElement | null | undefined): void {
  if (!canvas) return;
  canvas.remove();
  canvas.width = 0;
  canvas.height = 0;
}

/** Renders into a new canvas and swaps it for the old one when done; cancelled by the cleanup. */
function renderSwap(
  holder: HTMLElement,
  slot: { current: HTMLCanvasElement | null },
  canvas: HTMLCanvasElement,
  start: (canvas: HTMLCanvasElement) => RenderTask,
): () => void {
  let task: RenderTask | null = start(canvas);
  task.promise.then(
    () => {
      task = null;
      release(slot.current);
      slot.current = canvas;
      // The base lies under the overlay.
      if (canvas.classList.contains("qy-pdf-base")) holder.prepend(canvas);
      else holder.append(canvas);
    },
    () => {
      task = null;
      release(canvas);
    },
  );
  return () => task?.cancel();
}

export function PdfPageBitmaps({
  doc,
  source,
  turns,
  rect,
  distance,
  zoom,
  visible,
}: PageBitmapsProps) {
  const holder = useRef<HTMLDivElement>(null);
  const base = useRef<HTMLCanvasElement | null>(null);
  const sharp = useRef<HTMLCanvasElement | null>(null);
  const page = useSourcePage(doc, source);
  // Once drawn, the base stays until the page leaves the wider reach.
  const [wanted, setWanted] = useState(distance <= DRAW_REACH);
  if (!wanted && distance <= DRAW_REACH) setWanted(true);
  const { w, h } = rect;

  useEffect(() => {
    const into = holder.current;
    if (!page || !wanted || !into) return;
    const ratio = baseRatio(window.devicePixelRatio);
    const whole = { x: 0, y: 0, w, h };
    const cancel = renderSwap(into, base, placed("qy-pdf-base", whole), (c) =>
      renderRegion(page, { w, h }, c, whole, ratio, turns),
    );
    return () => {
      cancel();
      release(base.current);
      base.current = null;
    };
  }, [page, wanted, w, h, turns]);

  const region = distance === 0 ? visiblePart(rect, visible) : null;
  const ratio = region
    ? sharpRatio(zoom, window.devicePixelRatio, region.w, region.h)
    : null;
  const wish =
    region && ratio
      ? `${region.x},${region.y},${region.w},${region.h},${ratio}`
      : "";

  useEffect(() => {
    const into = holder.current;
    if (!page || !into || !wish) {
      release(sharp.current);
      sharp.current = null;
      return;
    }
    const [x, y, rw, rh, q] = wish.split(",").map(Number) as [
      number,
      number,
      number,
      number,
      number,
    ];
    const part = { x, y, w: rw, h: rh };
    let cancel = () => {};
    const timer = setTimeout(() => {
      cancel = renderSwap(into, sharp, placed("qy-pdf-sharp", part), (c) =>
        renderRegion(page, { w, h }, c, part, q, turns),
      );
    }, SHARP_SETTLE_MS);
    return () => {
      clearTimeout(timer);
      cancel();
    };
  }, [page, wish, w, h, turns]);

  useEffect(
    () => () => {
      release(base.current);
      release(sharp.current);
    },
    [],
  );

  return (
    <div
      ref={holder}
      className="qy-pdf-page"
      data-page={source}
      style={{ left: rect.x, top: rect.y, width: w, height: h }}
    />
  );
}
