/**
 * Opening PDF bytes as a canvas: read in the worker, an encrypted file
 * through PDF.js, and every source the file carries remembered by its id.
 */
import { emptyInk } from "../../ink/model";
import type { CanvasSpec, InkHistory } from "../../ink/types";
import { hashBytes, putSource } from "../sources";
import { readInWorker } from "../worker/pdfWorkerClient";
import { lockedCanvas } from "./encryptedPdf";

export interface ImportedCanvas {
  readonly canvas: CanvasSpec;
  readonly ink: InkHistory;
}

export async function importCanvasPdf(
  data: Uint8Array,
): Promise<ImportedCanvas> {
  const { read, bytes } = await readInWorker(data);
  if (read.kind === "canvas") {
    // The worker has checked that the source's bytes hash to the canvas's id.
    if (read.source && read.canvas.pdf)
      putSource(read.canvas.pdf.id, read.source);
    return { canvas: read.canvas, ink: read.ink };
  }
  if (read.kind === "plain") {
    putSource(read.canvas.pdf!.id, bytes);
    return { canvas: read.canvas, ink: emptyInk() };
  }
  const id = await hashBytes(bytes);
  const canvas = await lockedCanvas(bytes, id);
  putSource(id, bytes);
  return { canvas, ink: emptyInk() };
}
