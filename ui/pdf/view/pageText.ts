/**
 * The selectable text and the links of one source page, laid over its
 * fitted box: a PDF.js text layer, and anchors for web and mail links.
 */
import type { PDFPageProxy, TextLayer } from "pdfjs-dist";
import { showToast } from "../../controls/toast";
import { openUrl } from "../../shell/host/bridge";
import type { Size } from "../../ink/types";
import { fitBox, pageRotation } from "./fitBox";
import { openableLink } from "./linkTargets";
import { pdfjs } from "./pdfjs";

interface LinkAnnotation {
  readonly subtype?: unknown;
  readonly url?: unknown;
  readonly rect?: unknown;
}

/** Hands the address to the system's opener; the page itself never loads it. */
function openLink(url: string): void {
  openUrl(url).catch(() => showToast(`Could not open ${url}`));
}

function anchorFor(url: string, box: readonly number[]): HTMLAnchorElement {
  const [x0 = 0, y0 = 0, x1 = 0, y1 = 0] = box;
  const a = document.createElement("a");
  a.className = "qy-pdf-link";
  a.href = url;
  a.title = url;
  a.rel = "noopener noreferrer";
  a.style.left = `${Math.min(x0, x1)}px`;
  a.style.top = `${Math.min(y0, y1)}px`;
  a.style.width = `${Math.abs(x1 - x0)}px`;
  a.style.height = `${Math.abs(y1 - y0)}px`;
  const follow = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.type === "click") openLink(url);
  };
  a.addEventListener("click", follow);
  // A middle click would otherwise ask the webview for a window of its own.
  a.addEventListener("auxclick", follow);
  a.addEventListener("dragstart", (event) => event.preventDefault());
  return a;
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
      box.append(anchorFor(url, viewport.convertToViewportRectangle(note.rect)));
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
