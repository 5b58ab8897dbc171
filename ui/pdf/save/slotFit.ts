/**
 * Fitting a source PDF page into a canvas page slot: the matrix that takes
 * slot coordinates (points, origin at the slot's bottom left) into the
 * page's own space, the source page centred at the largest size that fits.
 */

export type Matrix = readonly [number, number, number, number, number, number];

export interface PdfBox {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

export interface SlotFit {
  readonly cm: Matrix;
  /** Horizontal and vertical room left around the fitted page, in slot points. */
  readonly kx: number;
  readonly ky: number;
}

/** A rotation in degrees as one of 0, 90, 180 or 270. */
export function quarterTurn(degrees: number): 0 | 90 | 180 | 270 {
  const turns = ((Math.round(degrees / 90) % 4) + 4) % 4;
  return (turns * 90) as 0 | 90 | 180 | 270;
}

/** The matrix from displayed coordinates of a page shown rotated to its own space. */
function displayToPage(crop: PdfBox, rotation: number): Matrix {
  const { x, y, w, h } = crop;
  switch (quarterTurn(rotation)) {
    case 90:
      return [0, 1, -1, 0, x + w, y];
    case 180:
      return [-1, 0, 0, -1, x + w, y + h];
    case 270:
      return [0, -1, 1, 0, x, y + h];
    default:
      return [1, 0, 0, 1, x, y];
  }
}

export function slotFit(
  crop: PdfBox,
  rotation: number,
  slotW: number,
  slotH: number,
): SlotFit {
  const sideways = quarterTurn(rotation) % 180 !== 0;
  const shownW = sideways ? crop.h : crop.w;
  const shownH = sideways ? crop.w : crop.h;
  const d = Math.min(slotW / shownW, slotH / shownH);
  const kx = (slotW - shownW * d) / 2;
  const ky = (slotH - shownH * d) / 2;
  const m = displayToPage(crop, rotation);
  return {
    cm: [
      m[0] / d,
      m[1] / d,
      m[2] / d,
      m[3] / d,
      m[4] - (m[0] * kx + m[2] * ky) / d,
      m[5] - (m[1] * kx + m[3] * ky) / d,
    ],
    kx,
    ky,
  };
}

export function applyMatrix(m: Matrix, x: number, y: number): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/** The box of the slot's corners in page space: where the page is cut to the slot's shape. */
export function slotBoxInPage(
  fit: SlotFit,
  slotW: number,
  slotH: number,
): PdfBox {
  const corners = [
    applyMatrix(fit.cm, 0, 0),
    applyMatrix(fit.cm, slotW, 0),
    applyMatrix(fit.cm, 0, slotH),
    applyMatrix(fit.cm, slotW, slotH),
  ];
  const xs = corners.map((c) => c[0]);
  const ys = corners.map((c) => c[1]);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}
