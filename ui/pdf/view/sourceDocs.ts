/** The PDF.js document of each source PDF, opened once per id. */
import type { PDFDocumentProxy } from "pdfjs-dist";
import { sourceDocFromBytes } from "../pdfjs";
import { forgetSourcesExcept, loadSource } from "../sources";

const docsById = new Map<string, Promise<PDFDocumentProxy>>();

/** The document of a source; a failure is forgotten so a later call tries again. */
export function sourceDoc(
  id: string,
  path?: string | null,
): Promise<PDFDocumentProxy> {
  let doc = docsById.get(id);
  if (!doc) {
    doc = loadSource(id, path).then(sourceDocFromBytes);
    docsById.set(id, doc);
    doc.catch(() => {
      if (docsById.get(id) === doc) docsById.delete(id);
    });
  }
  return doc;
}

/** Drops the bytes and closes the documents of every source no open tab uses. */
export function forgetSourcesAndDocsExcept(used: ReadonlySet<string>): void {
  forgetSourcesExcept(used);
  for (const [id, doc] of [...docsById]) {
    if (used.has(id)) continue;
    docsById.delete(id);
    doc.then((d) => d.destroy()).catch(() => undefined);
  }
}
