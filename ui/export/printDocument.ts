/**
 * File > Print…: the note's HTML document printed through the system print
 * dialog from a hidden frame. The frame is sandboxed without scripts, so the
 * user's head and body snippets (often pasted from the web) are laid out but
 * never run next to the host commands; it stays same-origin only so that
 * the page can open its print dialog.
 */
import { showError } from "../controls/messages";
import { inlineLocalImages } from "../shell/host/bridge";
import { useDocumentStore } from "../shell/store";
import { buildHtmlDocument } from "./htmlDocument";
import { titleStem } from "./writeExport";

export const PRINT_FAILED_TITLE = "Could not print";
/** How long printing waits for the frame's images and fonts. */
const READY_TIMEOUT_MS = 10_000;
const REMOVE_AFTER_MS = 500;
/** A dialog left open longer than this no longer holds its frame. */
const AFTERPRINT_LIMIT_MS = 10 * 60_000;

function frameLoaded(frame: HTMLIFrameElement): Promise<void> {
  return new Promise((resolve) =>
    frame.addEventListener("load", () => resolve(), { once: true }),
  );
}

/** Resolves when every image has loaded or failed and the fonts are ready. */
function contentReady(doc: Document): Promise<void> {
  const images = [...doc.images].map((image) =>
    image.complete
      ? Promise.resolve()
      : new Promise<void>((resolve) => {
          image.addEventListener("load", () => resolve(), { once: true });
          image.addEventListener("error", () => resolve(), { once: true });
        }),
  );
  return Promise.all([...images, doc.fonts.ready]).then(() => undefined);
}

function timeout(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Prints `html` through the print dialog; resolves when the frame is gone. */
export async function printHtml(html: string): Promise<void> {
  const frame = document.createElement("iframe");
  frame.className = "qy-print-frame";
  frame.setAttribute("aria-hidden", "true");
  frame.setAttribute("sandbox", "allow-same-origin allow-modals");
  frame.style.cssText =
    "position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden;";
  const loaded = frameLoaded(frame);
  frame.srcdoc = html;
  document.body.appendChild(frame);
  try {
    await loaded;
    const view = frame.contentWindow;
    const doc = frame.contentDocument;
    if (!view || !doc) throw new Error("The print frame could not be opened.");
    await Promise.race([contentReady(doc), timeout(READY_TIMEOUT_MS)]);
    const printed = new Promise<void>((resolve) =>
      view.addEventListener("afterprint", () => resolve(), { once: true }),
    );
    view.focus();
    view.print();
    // Engines whose print() returns before the job is spooled report the
    // end with "afterprint"; the frame must live until then.
    await Promise.race([printed, timeout(AFTERPRINT_LIMIT_MS)]);
  } finally {
    setTimeout(() => frame.remove(), REMOVE_AFTER_MS);
  }
}

export async function printActiveTab(): Promise<void> {
  const state = useDocumentStore.getState();
  const tab = state.activeTab();
  if (!tab) return;
  const { settings } = state;
  try {
    const markdown = await inlineLocalImages(tab.content, tab.path);
    const html = await buildHtmlDocument(titleStem(tab.title), markdown, {
      head: settings.exportHtmlHead,
      body: settings.exportHtmlBody,
      page: {
        pageSize: settings.exportPdfPageSize,
        orientation: settings.exportPdfOrientation,
        margins: settings.exportPdfMargins,
      },
    });
    await printHtml(html);
  } catch (error) {
    console.error("Printing failed", error);
    await showError(PRINT_FAILED_TITLE, error);
  }
}
