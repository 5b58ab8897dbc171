/** The canvas PDF format: catalog keys, messages and the limits both saving and opening keep to. */

/** Catalog key of the stream that holds the canvas and its history as deflated JSON. */
export const CANVAS_KEY = "QuilloryCanvas";
/** Catalog key of the stream that holds the source PDF of a PDF canvas, byte for byte. */
export const SOURCE_KEY = "QuillorySource";
export const PRODUCER = "Quillory";

/** Canvas units per PDF point: 96 units and 72 points to the inch. */
export const POINTS_PER_UNIT = 0.75;
/** Largest page side a PDF reader is required to show, in points. */
export const MAX_PAGE_POINTS = 14_400;
/** The host reads no file larger than this, so nothing larger is written. */
export const MAX_FILE_BYTES = 64 * 1024 * 1024;
/** Decoded canvas data larger than this is treated as damaged rather than inflated without end. */
export const MAX_CANVAS_DATA_BYTES = 512 * 1024 * 1024;

export const LOCKED_MESSAGE =
  "This PDF has an owner password that blocks changes, so Quillory can show and annotate it but cannot write it back. Your ink stays in this session.";
export const MISSING_SOURCE_MESSAGE =
  "The original pages of this PDF could not be found (the file was moved, deleted or replaced).";
export const SOURCE_NOT_FOUND_MESSAGE =
  "The original pages of this PDF could not be found.";
export const DAMAGED_PDF_MESSAGE =
  "This PDF is damaged or not a valid PDF file.";
export const DAMAGED_DATA_MESSAGE =
  "The canvas data inside this PDF is damaged.";
export const DAMAGED_SOURCE_MESSAGE =
  "The original pages inside this PDF are missing or damaged.";
export const EMPTY_PDF_MESSAGE =
  "This PDF has no pages, so there is nothing to open.";
export const PASSWORD_MESSAGE =
  "This PDF needs a password to open, and Quillory cannot open password-protected PDFs.";
export const UNREADABLE_ENCRYPTION_MESSAGE =
  "This PDF is encrypted in a way Quillory cannot read.";

export function tooLargeMessage(bytes: number): string {
  const mb = (bytes / (1024 * 1024)).toFixed(1);
  return `This canvas would make a PDF of ${mb} MB, more than the 64 MB Quillory can open again, so it was not saved and the file on disk is unchanged. Remove some pictures or split the canvas.`;
}

/** The source has an owner password: it can be shown and annotated but not written back. */
export class LockedPdf extends Error {
  constructor() {
    super(LOCKED_MESSAGE);
    this.name = "LockedPdf";
  }
}

/** The source PDF of a PDF canvas is in neither memory, the kept copy nor the canvas file. */
export class MissingPdfSource extends Error {
  constructor() {
    super(MISSING_SOURCE_MESSAGE);
    this.name = "MissingPdfSource";
  }
}
