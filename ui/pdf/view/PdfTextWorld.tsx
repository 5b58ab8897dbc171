/**
 * One layer over the ink, moved like the pages, holding the text and links
 * of the source pages near the view. It takes pointer input only while the
 * select tool is active and the pointer is not over ink, so ink stays
 * selectable where it lies on text.
 */
import type { PDFDocumentProxy } from "pdfjs-dist";
import { useEffect, useRef, useState } from "react";
import type { AreaSize, CanvasView } from "../../ink/canvasView";
import { bounds, polyOf } from "../../ink/geometry";
import { visibleRect } from "../../ink/tiles";
import type { CanvasSpec, InkItem, PageGeometry, Rect } from "../../ink/types";
import { DRAW_REACH, sourcePagesNear } from "./nearPages";
import { layPageText } from "./pageText";
import { useSourceDoc, useSourcePage } from "./useSourceDoc";

/** Ink is picked within this many units beyond its stroke. */
const INK_REACH = 6;

const inkBoxes = new WeakMap<InkItem, Rect | null>();

function inkBox(item: InkItem): Rect | null {
  let box = inkBoxes.get(item);
  if (box === undefined) {
    box = bounds([polyOf(item)], item.size / 2 + INK_REACH);
    inkBoxes.set(item, box);
  }
  return box;
}

/** Whether the canvas point lies within the padded bounds of any ink item. */
export function overInk(
  items: readonly InkItem[],
  x: number,
  y: number,
): boolean {
  return items.some((item) => {
    const b = inkBox(item);
    return !!b && x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h;
  });
}

function PageText({
  doc,
  source,
  turns,
  rect,
}: {
  readonly doc: PDFDocumentProxy;
  readonly source: number;
  readonly turns: number;
  readonly rect: Rect;
}) {
  const holder = useRef<HTMLDivElement>(null);
  const page = useSourcePage(doc, source);
  const { w, h } = rect;
  useEffect(() => {
    if (!page || !holder.current) return;
    return layPageText(page, { w, h }, turns, holder.current);
  }, [page, w, h, turns]);
  return (
    <div
      ref={holder}
      className="qy-pdf-text"
      style={{ left: rect.x, top: rect.y, width: w, height: h }}
    />
  );
}

export function PdfTextWorld({
  spec,
  path,
  geometry,
  count,
  view,
  size,
  area,
  items,
  selecting,
}: {
  readonly spec: CanvasSpec;
  readonly path: string | null;
  readonly geometry: PageGeometry;
  readonly count: number;
  readonly view: CanvasView;
  readonly size: AreaSize;
  readonly area: HTMLElement;
  readonly items: readonly InkItem[];
  /** The select tool is active on this, the active, canvas. */
  readonly selecting: boolean;
}) {
  const pdf = spec.pdf;
  const doc = useSourceDoc(pdf?.id, path);
  const [inkUnder, setInkUnder] = useState(false);
  const live = useRef({ view, items });
  live.current = { view, items };

  useEffect(() => {
    if (!selecting) return;
    const onMove = (event: PointerEvent) => {
      const { view: v, items: all } = live.current;
      const r = area.getBoundingClientRect();
      const x = (event.clientX - r.left - v.x) / v.s;
      const y = (event.clientY - r.top - v.y) / v.s;
      setInkUnder(overInk(all, x, y));
    };
    area.addEventListener("pointermove", onMove, { capture: true });
    return () =>
      area.removeEventListener("pointermove", onMove, { capture: true });
  }, [area, selecting]);

  const near =
    doc && pdf && size.h > 0
      ? sourcePagesNear(
          pdf,
          geometry,
          count,
          visibleRect(view, size),
          DRAW_REACH,
        )
      : [];
  const on = selecting && !inkUnder;
  return (
    <div
      className={`qy-pdf-text-world${on ? " on" : ""}`}
      style={{
        transform: `translate(${view.x}px, ${view.y}px) scale(${view.s})`,
      }}
      // Selecting text or following a link is not an ink gesture.
      onPointerDown={(e) => e.stopPropagation()}
      onPointerUp={(e) => e.stopPropagation()}
    >
      {near.map(({ key, source, turns, rect }) => (
        <PageText
          key={key}
          doc={doc!}
          source={source}
          turns={turns}
          rect={rect}
        />
      ))}
    </div>
  );
}
