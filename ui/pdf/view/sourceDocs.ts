/** The PDF.js document of each source PDF, opened once per id. */
import type { PDFDocumentProxy, PDFWorker } from "pdfjs-dist";
import { pdfjs, sourceDocFromBytes } from "../pdfjs";
import { forgetSourcesExcept, loadSource } from "../sources";

interface OpenSource {
  readonly doc: Promise<PDFDocumentProxy>;
  readonly worker: Promise<PDFWorker>;
}

const docsById = new Map<string, OpenSource>();

function close(open: OpenSource): void {
  void open.doc
    .then((d) => d.destroy())
    .catch(() => undefined)
    .finally(() => open.worker.then((w) => w.destroy()).catch(() => undefined));
}

/** The document of a source; a failure is forgotten so a later call tries again. */
export function sourceDoc(
  id: string,
  path?: string | null,
): Promise<PDFDocumentProxy> {
  let open = docsById.get(id);
  if (!open) {
    // The worker starts, and PDF.js's own code loads, while the bytes are read.
    const worker = pdfjs().then((lib) => new lib.PDFWorker());
    const doc = Promise.all([loadSource(id, path), worker]).then(([bytes, w]) =>
      sourceDocFromBytes(bytes, w),
    );
    const opened: OpenSource = { doc, worker };
    open = opened;
    docsById.set(id, opened);
    doc.catch(() => {
      if (docsById.get(id) === opened) docsById.delete(id);
      close(opened);
    });
  }
  return open.doc;
}

/** Drops the bytes and closes the documents of every source no open tab uses. */
export function forgetSourcesAndDocsExcept(used: ReadonlySet<string>): void {
  forgetSourcesExcept(used);
  for (const [id, open] of [...docsById]) {
    if (used.has(id)) continue;
    docsById.delete(id);
    close(open);
  }
}
