/**
 * Encrypted PDFs, which pdf-lib does not read: PDF.js tells whether a
 * password is needed, and a PDF with only an owner password opens as a
 * locked canvas over its pages.
 */
import type { PDFDocumentProxy } from "pdfjs-dist";
import type { CanvasSpec } from "../../ink/types";
import { PASSWORD_MESSAGE, UNREADABLE_ENCRYPTION_MESSAGE } from "../format";
import { sourceDocFromBytes } from "../pdfjs";
import { canvasSizes, plainCanvas } from "./readCanvasPdf";

async function openWithPdfjs(bytes: Uint8Array): Promise<PDFDocumentProxy> {
  try {
    return await sourceDocFromBytes(bytes);
  } catch (error) {
    const name = (error as { name?: string } | null)?.name;
    throw new Error(
      name === "PasswordException"
        ? PASSWORD_MESSAGE
        : UNREADABLE_ENCRYPTION_MESSAGE,
    );
  }
}

/** The locked canvas over an encrypted PDF's pages, under the id of its bytes. */
export async function lockedCanvas(
  bytes: Uint8Array,
  id: string,
): Promise<CanvasSpec> {
  const doc = await openWithPdfjs(bytes);
  try {
    const pages: { w: number; h: number; rotation: number }[] = [];
    for (let i = 1; i <= doc.numPages; i++) {
      const viewport = (await doc.getPage(i)).getViewport({ scale: 1 });
      // The viewport is already turned: its size is the displayed size.
      pages.push({ w: viewport.width, h: viewport.height, rotation: 0 });
    }
    return plainCanvas(id, canvasSizes(pages), true);
  } finally {
    void doc.destroy();
  }
}
