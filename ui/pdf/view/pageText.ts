/**
 * The selectable text and the links of one source page, laid over its
 * fitted box: a PDF.js text layer, and anchors for web and mail links.
 */
import type { PDFPageProxy, TextLayer } from "pdfjs-dist";
import type { Size } from "../../ink/types";
import { fitBox, pageRotation } from "./fitBox";
import { linkAnchor } from "./linkAnchor";
import { openableLink } from "./linkTargets";
import { pdfjs } from "../pdfjs";

interface LinkAnnotation {
  readonly subtype?: unknown;
  readonly url?: unknown;
  readonly rect?: unknown;
}

/**
 * Fills `container` (placed at the page slot) with the page's text layer and
 * link anchors; the returned function stops the work and empties it.
 */
export function layPageText(
  page: PDFPageProxy,
  slot: Size,
  turns: number,
  container: HTMLElement,
): () => void {
  let stopped = false;
  let layer: TextLayer | null = null;
  const fit = fitBox(page, slot, turns);
  const viewport = page.getViewport({
    scale: fit.k,
    rotation: pageRotation(page, turns),
  });
  const box = document.createElement("div");
  box.className = "qy-pdf-fitted";
  box.style.left = `${fit.x}px`;
  box.style.top = `${fit.y}px`;
  box.style.width = `${fit.w}px`;
  box.style.height = `${fit.h}px`;
  const text = document.createElement("div");
  text.className = "textLayer";
  text.style.setProperty("--scale-factor", String(fit.k));
  text.style.setProperty("--total-scale-factor", String(fit.k));
  box.append(text);
  container.append(box);

  void (async () => {
    const lib = await pdfjs();
    if (stopped) return;
    layer = new lib.TextLayer({
      textContentSource: page.streamTextContent(),
      container: text,
      viewport,
    });
    await layer.render();
    const annotations = (await page.getAnnotations({
      intent: "display",
    })) as LinkAnnotation[];
    if (stopped) return;
    for (const note of annotations) {
      if (note.subtype !== "Link" || !Array.isArray(note.rect)) continue;
      const url = openableLink(note.url);
      if (!url) continue;
      box.append(
        linkAnchor(url, viewport.convertToViewportRectangle(note.rect)),
      );
    }
  })().catch((error: unknown) => {
    if (!stopped) console.error("PDF text", error);
  });

  return () => {
    stopped = true;
    layer?.cancel();
    box.remove();
  };
}
