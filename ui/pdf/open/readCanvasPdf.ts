/**
 * Reading a PDF's bytes into a canvas: a PDF written by Quillory gives back
 * its canvas, history and source; any other PDF becomes a new PDF canvas
 * over its pages. Pure work on bytes, run in a worker by the page.
 */
import { PDFDocument, PDFName, PDFRawStream, type PDFObject } from "pdf-lib";
import { parseInk } from "../../ink/parse";
import {
  LETTER_W,
  MAX_PAGES,
  type CanvasSpec,
  type InkHistory,
  type Size,
} from "../../ink/types";
import {
  CANVAS_KEY,
  DAMAGED_DATA_MESSAGE,
  DAMAGED_PDF_MESSAGE,
  DAMAGED_SOURCE_MESSAGE,
  EMPTY_PDF_MESSAGE,
  MAX_CANVAS_DATA_BYTES,
  MAX_FILE_BYTES,
  POINTS_PER_UNIT,
  SOURCE_KEY,
} from "../format";
import { inflate } from "../save/deflate";
import { quarterTurn } from "../save/slotFit";
import { hashBytes } from "../sourceId";
import { readCanvasSpec } from "./canvasData";

export type ReadPdf =
  /** A canvas saved by Quillory; `source` holds the original pages of a PDF canvas. */
  | {
      readonly kind: "canvas";
      readonly canvas: CanvasSpec;
      readonly ink: InkHistory;
      readonly source?: Uint8Array;
    }
  /** Any other PDF: a new canvas whose source is the bytes read, under `canvas.pdf.id`. */
  | { readonly kind: "plain"; readonly canvas: CanvasSpec }
  /** Encrypted: only PDF.js can tell whether it opens. */
  | { readonly kind: "encrypted" };

export function tooManyPagesMessage(pages: number): string {
  return `This PDF has ${pages.toLocaleString("en-US")} pages; Quillory opens PDFs of up to ${MAX_PAGES.toLocaleString("en-US")} pages.`;
}

const FILTER = PDFName.of("Filter");
const FLATE = PDFName.of("FlateDecode");

function lookupStream(
  doc: PDFDocument,
  key: string,
): PDFRawStream | "absent" | "other" {
  let value: PDFObject | undefined;
  try {
    value = doc.catalog.lookup(PDFName.of(key));
  } catch {
    return "absent";
  }
  if (value === undefined) return "absent";
  return value instanceof PDFRawStream ? value : "other";
}

/** A catalog stream's decoded bytes: deflated or stored as they are; null when it cannot be read. */
async function streamBytes(
  stream: PDFRawStream,
  limit: number,
): Promise<Uint8Array | null> {
  const filter = stream.dict.get(FILTER);
  try {
    if (filter === undefined) return stream.contents;
    if (filter === FLATE) return await inflate(stream.contents, limit);
  } catch {
    return null;
  }
  return null;
}

async function readSaved(
  doc: PDFDocument,
  data: PDFRawStream,
): Promise<ReadPdf> {
  const bytes = await streamBytes(data, MAX_CANVAS_DATA_BYTES);
  if (!bytes) throw new Error(DAMAGED_DATA_MESSAGE);
  let json: unknown;
  try {
    json = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    throw new Error(DAMAGED_DATA_MESSAGE);
  }
  if (typeof json !== "object" || json === null || Array.isArray(json))
    throw new Error(DAMAGED_DATA_MESSAGE);
  const record = json as { canvas?: unknown; ink?: unknown };
  const canvas = readCanvasSpec(record.canvas);
  const ink = parseInk(record.ink);
  if (canvas.bg !== "pdf") return { kind: "canvas", canvas, ink };
  const stream = lookupStream(doc, SOURCE_KEY);
  const source =
    typeof stream === "string"
      ? null
      : await streamBytes(stream, MAX_FILE_BYTES);
  if (!source) throw new Error(DAMAGED_SOURCE_MESSAGE);
  // The id names the source everywhere (kept copies, other tabs): bytes that
  // do not hash to it must never be taken for it.
  if ((await hashBytes(source)) !== canvas.pdf!.id)
    throw new Error(DAMAGED_DATA_MESSAGE);
  return { kind: "canvas", canvas, ink, source };
}

/** Page sizes of a plain PDF in canvas units, scaled to letter width. */
export function canvasSizes(
  pages: readonly { w: number; h: number; rotation: number }[],
): Size[] {
  return pages.map(({ w, h, rotation }) => {
    const sideways = quarterTurn(rotation) % 180 !== 0;
    const shownW = (sideways ? h : w) / POINTS_PER_UNIT;
    const shownH = (sideways ? w : h) / POINTS_PER_UNIT;
    if (!Number.isFinite(shownW) || !Number.isFinite(shownH))
      throw new Error(DAMAGED_PDF_MESSAGE);
    return shownW === 0
      ? { w: shownW, h: shownH }
      : { w: LETTER_W, h: (shownH * LETTER_W) / shownW };
  });
}

/** The canvas of a new PDF canvas over pages of `sizes`, checked as a reopened canvas would be. */
export function plainCanvas(
  id: string,
  sizes: readonly Size[],
  locked: boolean,
): CanvasSpec {
  if (sizes.length === 0) throw new Error(EMPTY_PDF_MESSAGE);
  if (sizes.length > MAX_PAGES)
    throw new Error(tooManyPagesMessage(sizes.length));
  const first = sizes[0]!;
  const canvas = {
    bg: "pdf" as const,
    pages: sizes.length,
    w: Math.round(first.w),
    h: Math.round(first.h),
    pdf: { id, pages: sizes.length, sizes, locked },
  };
  try {
    return readCanvasSpec(canvas);
  } catch {
    throw new Error(DAMAGED_PDF_MESSAGE);
  }
}

function readPlain(doc: PDFDocument, id: string): ReadPdf {
  let sizes: Size[];
  try {
    sizes = canvasSizes(
      doc.getPages().map((page) => {
        const crop = page.getCropBox();
        return {
          w: crop.width,
          h: crop.height,
          rotation: page.getRotation().angle,
        };
      }),
    );
  } catch {
    throw new Error(DAMAGED_PDF_MESSAGE);
  }
  return { kind: "plain", canvas: plainCanvas(id, sizes, false) };
}

export async function readCanvasPdf(bytes: Uint8Array): Promise<ReadPdf> {
  let doc: PDFDocument;
  try {
    doc = await PDFDocument.load(bytes, { updateMetadata: false });
  } catch (error) {
    if (/encrypt/i.test(error instanceof Error ? error.message : String(error)))
      return { kind: "encrypted" };
    throw new Error(DAMAGED_PDF_MESSAGE);
  }
  const data = lookupStream(doc, CANVAS_KEY);
  if (typeof data !== "string") return readSaved(doc, data);
  return readPlain(doc, await hashBytes(bytes));
}
