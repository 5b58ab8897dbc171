/** Adds every page of one PDF to the end of another with pdf-lib. */
import { PDFDocument, type PDFPage } from "pdf-lib";
import { LETTER_W, type Size } from "../../ink/types";

export const CANNOT_ADD = "That PDF cannot be added (it may be protected).";

/**
 * The slot size of a page: its shown size (crop box, turned for 90 and 270
 * degrees) in canvas units, scaled to the width of a letter page.
 */
export function slotSize(page: PDFPage): Size {
  const box = page.getCropBox();
  const angle = (((page.getRotation().angle % 360) + 360) % 360) / 90;
  const [w, h] =
    angle === 1 || angle === 3
      ? [box.height, box.width]
      : [box.width, box.height];
  const units = { w: w / 0.75, h: h / 0.75 };
  if (!(units.w > 0)) return units;
  return { w: LETTER_W, h: (units.h * LETTER_W) / units.w };
}

export interface AppendedPages {
  readonly bytes: Uint8Array;
  /** Pages the source had before. */
  readonly before: number;
  /** Slot sizes of the pages really copied, in order. */
  readonly sizes: readonly Size[];
}

/** The source with all pages of `added` after its own; a protected or empty `added` is refused. */
export async function appendPages(
  source: Uint8Array,
  added: Uint8Array,
): Promise<AppendedPages> {
  let from: PDFDocument;
  try {
    from = await PDFDocument.load(added, { updateMetadata: false });
  } catch {
    throw new Error(CANNOT_ADD);
  }
  if (from.getPageCount() === 0) throw new Error(CANNOT_ADD);
  const into = await PDFDocument.load(source, {
    ignoreEncryption: true,
    updateMetadata: false,
  });
  const before = into.getPageCount();
  const copied = await into.copyPages(from, from.getPageIndices());
  for (const page of copied) into.addPage(page);
  return { bytes: await into.save(), before, sizes: copied.map(slotSize) };
}
