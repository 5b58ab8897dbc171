/**
 * Reads the source PDF that a saved canvas file carries inside itself, so a
 * canvas whose kept copy is gone or altered still finds its pages.
 */
import {
  PDFDocument,
  PDFName,
  PDFRawStream,
  decodePDFRawStream,
} from "pdf-lib";
import { readBinary } from "../../shell/host/bridge";
import { hashBytes } from "../sourceId";

/** The carried source when it is there and hashes to `id`, else null. */
export async function sourceFromCanvasFile(
  path: string,
  id: string,
): Promise<Uint8Array | null> {
  const doc = await PDFDocument.load(await readBinary(path), {
    ignoreEncryption: true,
    updateMetadata: false,
  });
  const stream = doc.catalog.lookup(PDFName.of("QuillorySource"));
  if (!(stream instanceof PDFRawStream)) return null;
  const bytes = decodePDFRawStream(stream).decode();
  return (await hashBytes(bytes)) === id ? bytes : null;
}
