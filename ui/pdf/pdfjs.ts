/**
 * PDF.js, loaded on first use, with its parser in the worker script that is
 * bundled with the page. Script evaluation inside PDFs stays off everywhere.
 */
import type { PDFDocumentProxy, PDFWorker } from "pdfjs-dist";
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

/**
 * Where the character maps, standard fonts, image decoders and colour
 * profiles that ship with the page are served: the page's own origin (the
 * program's scheme, or the test server), never anything a document names.
 */
function dataUrl(folder: string): string {
  const base = import.meta.env.DEV ? "node_modules/pdfjs-dist/" : "pdfjs/";
  return new URL(`${base}${folder}/`, document.baseURI).href;
}

/**
 * Opens a PDF from a copy of `bytes` (PDF.js takes ownership of what it is
 * given), in `worker` when one is given (the caller then destroys it after
 * the document), else in a worker of its own.
 */
export async function sourceDocFromBytes(
  bytes: Uint8Array,
  worker?: PDFWorker,
): Promise<PDFDocumentProxy> {
  const lib = await pdfjs();
  return lib.getDocument({
    data: bytes.slice(),
    worker,
    isEvalSupported: false,
    enableXfa: false,
    // The page fetches the data files below itself, with the page's own
    // scheme, instead of the worker.
    useWorkerFetch: false,
    cMapUrl: dataUrl("cmaps"),
    cMapPacked: true,
    standardFontDataUrl: dataUrl("standard_fonts"),
    wasmUrl: dataUrl("wasm"),
    iccUrl: dataUrl("iccs"),
    stopAtErrors: false,
  }).promise;
}
