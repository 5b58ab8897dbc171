/** The PDF.js document of a canvas's source, once it is open. */
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { useEffect, useState } from "react";
import { sourceDoc } from "./sourceDocs";

export function useSourceDoc(
  id: string | undefined,
  path: string | null,
): PDFDocumentProxy | null {
  const [doc, setDoc] = useState<{ id: string; doc: PDFDocumentProxy } | null>(
    null,
  );
  useEffect(() => {
    if (!id) return;
    let live = true;
    sourceDoc(id, path).then(
      (opened) => live && setDoc({ id, doc: opened }),
      // The pages stay blank; saving reports the missing source.
      (error: unknown) =>
        console.error(String(error instanceof Error ? error.message : error)),
    );
    return () => {
      live = false;
    };
  }, [id, path]);
  return doc && doc.id === id ? doc.doc : null;
}

/** The document's page at `index` (from 0), or null while loading and when it has none. */
export function useSourcePage(
  doc: PDFDocumentProxy,
  index: number,
): PDFPageProxy | null {
  const [page, setPage] = useState<{
    doc: PDFDocumentProxy;
    index: number;
    page: PDFPageProxy;
  } | null>(null);
  useEffect(() => {
    if (index < 0 || index >= doc.numPages) return;
    let live = true;
    doc.getPage(index + 1).then(
      (got) => live && setPage({ doc, index, page: got }),
      (error: unknown) => console.error("PDF page", error),
    );
    return () => {
      live = false;
    };
  }, [doc, index]);
  return page && page.doc === doc && page.index === index ? page.page : null;
}
