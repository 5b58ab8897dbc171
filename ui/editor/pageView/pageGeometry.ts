/**
 * Sheet geometry of the page view and of printed PDFs, in CSS pixels at 96
 * per inch. The screen always shows US Letter with one-inch margins; a PDF
 * export lays its own editor out with the paper of the export settings.
 */

export interface PageGeometry {
  readonly width: number;
  readonly height: number;
  readonly margin: number;
}

/** The band of page background between two sheets. */
export const SHEET_GAP = 28;

export const DEFAULT_GEOMETRY: PageGeometry = {
  width: 816,
  height: 1056,
  margin: 96,
};

const PAPERS: Readonly<Record<string, readonly [number, number]>> = {
  A4: [794, 1122],
  Letter: [816, 1056],
  Legal: [816, 1344],
};

const MARGINS: Readonly<Record<string, number>> = {
  normal: 96,
  narrow: 48,
  wide: 144,
};

export interface PaperSettings {
  readonly exportPdfPageSize: string;
  readonly exportPdfOrientation: string;
  readonly exportPdfMargins: string;
}

/** The sheet for the export settings; unknown papers are Letter, unknown margins normal. */
export function geometryOf(settings: PaperSettings): PageGeometry {
  const [w, h] = PAPERS[settings.exportPdfPageSize] ??
    PAPERS.Letter ?? [816, 1056];
  const landscape = settings.exportPdfOrientation === "landscape";
  return {
    width: landscape ? h : w,
    height: landscape ? w : h,
    margin: MARGINS[settings.exportPdfMargins] ?? 96,
  };
}

/**
 * Where a sticker drawn `top` px below the content top of the page view
 * lands on printed paper: printed sheets have no gaps, so it moves up by
 * one gap for every sheet above it.
 */
export function printedTop(top: number, { height }: PageGeometry): number {
  const sheetsAbove = Math.max(
    0,
    Math.floor((top + SHEET_GAP / 2) / (height + SHEET_GAP)),
  );
  return top - sheetsAbove * SHEET_GAP;
}
