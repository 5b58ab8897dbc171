/** Draws part of a fitted source page into a canvas of its own. */
import type { PDFPageProxy, RenderTask } from "pdfjs-dist";
import type { Rect, Size } from "../../ink/types";
import { fitBox, pageRotation } from "./fitBox";

/**
 * Sizes `canvas` to `region` (slot units) at `ratio` pixels per unit and
 * renders the page there, on white; the task can be cancelled.
 */
export function renderRegion(
  page: PDFPageProxy,
  box: Size,
  canvas: HTMLCanvasElement,
  region: Rect,
  ratio: number,
  turns = 0,
): RenderTask {
  const fit = fitBox(page, box, turns);
  canvas.width = Math.max(1, Math.round(region.w * ratio));
  canvas.height = Math.max(1, Math.round(region.h * ratio));
  const context = canvas.getContext("2d", { alpha: false })!;
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  const viewport = page.getViewport({
    scale: fit.k * ratio,
    rotation: pageRotation(page, turns),
    offsetX: (fit.x - region.x) * ratio,
    offsetY: (fit.y - region.y) * ratio,
  });
  return page.render({
    canvas: null,
    canvasContext: context,
    viewport,
    background: "#ffffff",
  });
}
