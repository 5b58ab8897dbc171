/**
 * Checking the canvas description read from a PDF before it reaches the
 * canvas: every field is of its type, page counts are capped and agree with
 * the layout, sizes are finite and bounded and the source id has the hash
 * form. Anything else is damage, reported with one message.
 */
import {
  COORD_LIMIT,
  MAX_PAGES,
  PAGE_GAP,
  type CanvasPdf,
  type CanvasSpec,
  type PageSlot,
  type PaperKind,
  type Size,
} from "../../ink/types";
import { DAMAGED_DATA_MESSAGE } from "../format";
import { SOURCE_ID } from "../sourceId";

/** Longest page side accepted, in canvas units (a PDF page a few metres long, scaled to letter width). */
export const MAX_PAGE_SIDE = 100_000;

const PAPER: readonly PaperKind[] = [
  "infinite",
  "letter",
  "ruled",
  "rough",
  "pdf",
];

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function damaged(): never {
  throw new Error(DAMAGED_DATA_MESSAGE);
}

function count(value: unknown): number {
  if (typeof value !== "number" || !Number.isInteger(value)) damaged();
  if (value < 1 || value > MAX_PAGES) damaged();
  return value;
}

function side(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) damaged();
  if (value < 0 || value > MAX_PAGE_SIDE) damaged();
  return value;
}

function readSize(value: unknown): Size {
  if (!isObject(value)) damaged();
  return { w: side(value.w), h: side(value.h) };
}

function readSlot(value: unknown, sourcePages: number): PageSlot {
  if (!isObject(value)) damaged();
  const s = value.s;
  if (
    s !== null &&
    (typeof s !== "number" || !Number.isInteger(s) || s < 0 || s >= sourcePages)
  )
    damaged();
  if (value.r === undefined) return { s };
  const r = value.r;
  if (typeof r !== "number" || !Number.isInteger(r) || r < 0 || r > 3)
    damaged();
  return { s, r };
}

function readPdf(value: unknown, pages: number): CanvasPdf {
  if (!isObject(value)) damaged();
  if (typeof value.id !== "string" || !SOURCE_ID.test(value.id)) damaged();
  const sourcePages = count(value.pages);
  if (!Array.isArray(value.sizes) || value.sizes.length !== sourcePages)
    damaged();
  const sizes = value.sizes.map(readSize);
  if (value.locked !== undefined && typeof value.locked !== "boolean")
    damaged();
  const pdf: CanvasPdf = {
    id: value.id,
    pages: sourcePages,
    sizes,
    locked: value.locked === true,
  };
  if (value.layout === undefined) return pdf;
  if (!Array.isArray(value.layout) || value.layout.length !== pages) damaged();
  return {
    ...pdf,
    layout: value.layout.map((slot) => readSlot(slot, sourcePages)),
  };
}

/** The height of the page stack; it must stay within the canvas's coordinate range. */
function stackFits(spec: CanvasSpec): boolean {
  const base = spec.h ?? 0;
  let height = 0;
  for (let i = 0; i < spec.pages; i++) {
    const slot = spec.pdf?.layout?.[i] ?? {
      s: i < (spec.pdf?.pages ?? 0) ? i : null,
    };
    const size = slot.s === null ? undefined : spec.pdf?.sizes[slot.s];
    const h = size ? ((slot.r ?? 0) % 2 ? size.w : size.h) : base;
    height += h + PAGE_GAP;
  }
  return height <= COORD_LIMIT;
}

/** The canvas description read from `value`; throws the damaged-data message when it is not sound. */
export function readCanvasSpec(value: unknown): CanvasSpec {
  if (value === undefined || value === null)
    return { bg: "infinite", pages: 1 };
  if (!isObject(value)) damaged();
  const bg = value.bg;
  if (typeof bg !== "string" || !PAPER.includes(bg as PaperKind)) damaged();
  const pages = count(value.pages);
  const spec: { -readonly [K in keyof CanvasSpec]: CanvasSpec[K] } = {
    bg: bg as PaperKind,
    pages,
  };
  if (value.w !== undefined) spec.w = side(value.w);
  if (value.h !== undefined) spec.h = side(value.h);
  if (value.dark === true || value.dark === "app") spec.dark = value.dark;
  else if (value.dark !== undefined && value.dark !== false) damaged();
  if (
    typeof value.inkAdapt === "boolean" ||
    value.inkAdapt === "dark" ||
    value.inkAdapt === "light"
  )
    spec.inkAdapt = value.inkAdapt;
  else if (value.inkAdapt !== undefined) damaged();
  if (spec.bg === "pdf") spec.pdf = readPdf(value.pdf, pages);
  if (!stackFits(spec)) damaged();
  return spec;
}
