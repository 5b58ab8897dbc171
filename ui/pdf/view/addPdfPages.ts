/**
 * "Open PDF…" on a PDF canvas: the pages of another PDF are appended to the
 * canvas's source, and the new slots come as one ink step, so undo takes
 * them away again while the source keeps every page.
 */
import { showToast } from "../../controls/toast";
import { pageCount, pdfSlot } from "../../ink/geometry";
import {
  LETTER_H,
  LETTER_W,
  MAX_PAGES,
  type CanvasPdf,
  type PageSlot,
  type Size,
} from "../../ink/types";
import { openPdfDialog, readBinary } from "../../shell/host/bridge";
import { useDocumentStore } from "../../shell/store";
import { hashBytes, loadSource, putSource } from "../sources";

export const NOT_A_PDF_CANVAS = "Open PDF works on annotated PDF documents.";
export const READ_ONLY =
  "This PDF is read-only, so pages cannot be added to it.";
export const ADD_FAILED = "Could not add that PDF.";
export const TOO_MANY_PAGES = `A canvas holds at most ${MAX_PAGES} pages, so that PDF cannot be added.`;

export function addedPagesLabel(n: number): string {
  return `Add ${n} ${n === 1 ? "page" : "pages"} from PDF`;
}

/** The old sizes (one per source page, letter or the canvas's own when unknown) followed by the added ones. */
export function sizesAfterAdding(
  pdf: CanvasPdf,
  fallback: Size,
  before: number,
  added: readonly Size[],
): Size[] {
  const old = Array.from(
    { length: before },
    (_, i) => pdf.sizes?.[i] ?? fallback,
  );
  return [...old, ...added];
}

async function addFrom(tabId: string, path: string): Promise<void> {
  const tab = useDocumentStore.getState().tabs.find((t) => t.id === tabId);
  const pdf = tab?.canvas?.pdf;
  if (!tab?.canvas || !pdf) throw new Error(ADD_FAILED);
  const [source, chosen, { appendPages }] = await Promise.all([
    loadSource(pdf.id, tab.path),
    readBinary(path),
    import("./appendPages"),
  ]);
  const joined = await appendPages(source, chosen);
  const n = joined.sizes.length;
  const slots = pageCount(tab.canvas);
  if (slots + n > MAX_PAGES) throw new Error(TOO_MANY_PAGES);
  const id = await hashBytes(joined.bytes);
  putSource(id, joined.bytes);

  const store = useDocumentStore.getState();
  const now = store.tabs.find((t) => t.id === tabId);
  // The canvas changed meanwhile (closed, or its pages rearranged): nothing is added.
  if (now?.canvas !== tab.canvas) throw new Error(ADD_FAILED);
  const fallback = { w: tab.canvas.w || LETTER_W, h: tab.canvas.h || LETTER_H };
  const from: PageSlot[] = Array.from({ length: slots }, (_, i) =>
    pdfSlot(pdf, i),
  );
  const to = [
    ...from,
    ...joined.sizes.map((_, i) => ({ s: joined.before + i })),
  ];
  store.setCanvasPdf(tabId, {
    ...pdf,
    id,
    pages: joined.before + n,
    sizes: sizesAfterAdding(pdf, fallback, joined.before, joined.sizes),
  });
  store.inkCommit(tabId, {
    kind: "add",
    label: addedPagesLabel(n),
    add: [],
    del: [],
    pagesDelta: n,
    layout: { from, to },
  });
}

export async function addPdfPages(): Promise<void> {
  const tab = useDocumentStore.getState().activeTab();
  const pdf = tab?.canvas?.bg === "pdf" ? tab.canvas.pdf : undefined;
  if (!tab || tab.format !== "canvas" || !pdf)
    return showToast(NOT_A_PDF_CANVAS);
  if (pdf.locked) return showToast(READ_ONLY);
  try {
    const chosen = await openPdfDialog();
    const path = chosen?.[0];
    if (!path) return;
    await addFrom(tab.id, path);
  } catch (error) {
    const message =
      error instanceof Error
        ? error.message
        : typeof error === "string"
          ? error
          : "";
    showToast(message || ADD_FAILED);
  }
}
