/**
 * The paper of a PDF canvas: a frame for every page (source pages and
 * blank slots), and drawn bitmaps for the source pages near the view only.
 */
import { memo } from "react";
import { pdfSlot, pageRect } from "../../ink/geometry";
import { visibleRect } from "../../ink/tiles";
import type { CanvasView, AreaSize } from "../../ink/canvasView";
import type { CanvasSpec, PageGeometry } from "../../ink/types";
import { FETCH_REACH, sourcePagesNear } from "./nearPages";
import { PdfPageBitmaps } from "./PdfPageBitmaps";
import { useSourceDoc } from "./useSourceDoc";
import "../../styles/pdfView.css";

interface PaperProps {
  readonly spec: CanvasSpec;
  readonly path: string | null;
  readonly geometry: PageGeometry;
  readonly count: number;
  readonly view: CanvasView;
  readonly size: AreaSize;
}

const PageFrames = memo(function PageFrames({
  spec,
  geometry,
  count,
}: {
  readonly spec: CanvasSpec;
  readonly geometry: PageGeometry;
  readonly count: number;
}) {
  const pdf = spec.pdf;
  return (
    <>
      {Array.from({ length: count }, (_, i) => {
        const r = pageRect(geometry, i);
        const blank = !pdf || pdfSlot(pdf, i).s === null;
        return (
          <div
            key={i}
            className={`qy-canvas-page qy-canvas-${blank ? "letter" : "pdf"}`}
            style={{ left: r.x, top: r.y, width: r.w, height: r.h }}
          />
        );
      })}
    </>
  );
});

export function PdfPaper({
  spec,
  path,
  geometry,
  count,
  view,
  size,
}: PaperProps) {
  const pdf = spec.pdf;
  const doc = useSourceDoc(pdf?.id, path);
  const visible = visibleRect(view, size);
  const near =
    doc && pdf && size.h > 0
      ? sourcePagesNear(pdf, geometry, count, visible, FETCH_REACH)
      : [];
  return (
    <>
      <PageFrames spec={spec} geometry={geometry} count={count} />
      {near.map(({ key, distance, source, turns, rect }) => (
        <PdfPageBitmaps
          key={key}
          doc={doc!}
          source={source}
          turns={turns}
          rect={rect}
          distance={distance}
          zoom={view.s}
          visible={visible}
        />
      ))}
    </>
  );
}
