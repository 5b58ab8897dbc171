/**
 * PDF.js, loaded on first use, with its parser in the worker script that is
 * bundled with the page. Script evaluation inside PDFs stays off everywhere.
 */
import type { PDFDocumentProxy } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

type PdfJs = typeof import("pdfjs-dist");

let library: Promise<PdfJs> | null = null;

export function pdfjs(): Promise<PdfJs> {
  library ??= import("pdfjs-dist").then((lib) => {
    lib.GlobalWorkerOptions.workerSrc = workerUrl;
    return lib;
  });
  return library;
}

/** Opens a PDF from a copy of `bytes` (PDF.js takes ownership of what it is given). */
export async function sourceDocFromBytes(
  bytes: Uint8Array,
): Promise<PDFDocumentProxy> {
  const lib = await pdfjs();
  return lib.getDocument({
    data: bytes.slice(),
    isEvalSupported: false,
    enableXfa: false,
    // Nothing is fetched from elsewhere on behalf of a document.
    useWorkerFetch: false,
    stopAtErrors: false,
  }).promise;
}
