/**
 * The original pages of a PDF canvas in the written document: each slot's
 * source page copied with its own streams, fenced so that its graphics state
 * cannot reach the ink, turned as the slot is turned and cut to the slot's
 * shape when the shapes differ; the source's form kept without XFA.
 */
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFObjectCopier,
  PDFPage,
  PDFPageLeaf,
  PDFRef,
  PDFStream,
  degrees,
  type PDFContext,
} from "pdf-lib";
import { pageRect, pdfSlot } from "../../ink/geometry";
import type { CanvasSpec, PageGeometry } from "../../ink/types";
import { outputPage, type OutputPage } from "./pagePlan";
import { quarterTurn, slotBoxInPage, slotFit, type Matrix } from "./slotFit";

export interface PlacedPage {
  readonly page: PDFPage;
  readonly box: OutputPage;
  /** Maps slot points into the page's own space; absent for pages made new. */
  readonly cm?: Matrix;
}

const CONTENTS = PDFName.of("Contents");
const ANNOTS = PDFName.of("Annots");

function contentRefs(context: PDFContext, leaf: PDFPageLeaf): PDFRef[] {
  const value = leaf.get(CONTENTS);
  const resolved = value instanceof PDFRef ? context.lookup(value) : value;
  if (resolved instanceof PDFArray)
    return resolved
      .asArray()
      .filter((entry): entry is PDFRef => entry instanceof PDFRef);
  return value instanceof PDFRef && resolved instanceof PDFStream
    ? [value]
    : [];
}

function setBox(
  leaf: PDFPageLeaf,
  context: PDFContext,
  key: string,
  box: { x: number; y: number; w: number; h: number },
) {
  leaf.set(
    PDFName.of(key),
    context.obj([box.x, box.y, box.x + box.w, box.y + box.h]),
  );
}

/** Copies the source's form into `doc` with the copier that copied its pages, so fields keep their widgets. */
function copyForm(
  source: PDFDocument,
  doc: PDFDocument,
  copier: PDFObjectCopier,
): void {
  const form = source.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict);
  if (!form) return;
  const copy = copier.copy(form) as PDFDict;
  copy.delete(PDFName.of("XFA"));
  doc.catalog.set(PDFName.of("AcroForm"), doc.context.register(copy));
}

export async function placeSourcePages(
  doc: PDFDocument,
  spec: CanvasSpec,
  geometry: PageGeometry,
  count: number,
  sourceBytes: Uint8Array,
): Promise<PlacedPage[]> {
  const pdf = spec.pdf!;
  const source = await PDFDocument.load(sourceBytes, { updateMetadata: false });
  const context = doc.context;
  const copier = PDFObjectCopier.for(source.context, context);
  const sourceList = source.getPages();
  const fenceOpen = context.register(context.stream("q"));
  const fenceClose = context.register(context.stream("Q"));
  const used = new Set<number>();
  const placed: PlacedPage[] = [];

  for (let i = 0; i < count; i++) {
    const rect = pageRect(geometry, i);
    const box = outputPage(rect);
    const slotW = rect.w * box.unit;
    const slotH = rect.h * box.unit;
    const slot = pdfSlot(pdf, i);
    const original = slot.s === null ? undefined : sourceList[slot.s];
    if (slot.s === null || !original) {
      placed.push({ page: doc.addPage([slotW, slotH]), box });
      continue;
    }
    // The first use of a source page goes through its reference, so that
    // form widgets pointing at that page find the copy; later uses are new
    // page objects without annotations of their own.
    let leaf: PDFPageLeaf;
    let ref: PDFRef;
    if (!used.has(slot.s)) {
      used.add(slot.s);
      ref = copier.copy(original.ref) as PDFRef;
      leaf = context.lookup(ref) as PDFPageLeaf;
    } else {
      leaf = copier.copy(original.node) as PDFPageLeaf;
      leaf.delete(ANNOTS);
      ref = context.register(leaf);
    }
    leaf.set(
      CONTENTS,
      context.obj([fenceOpen, ...contentRefs(context, leaf), fenceClose]),
    );
    const page = PDFPage.of(leaf, ref, doc);
    doc.addPage(page);
    const rotation = quarterTurn(
      original.getRotation().angle + (slot.r ?? 0) * 90,
    );
    page.setRotation(degrees(rotation));
    const crop = page.getCropBox();
    const fit = slotFit(
      { x: crop.x, y: crop.y, w: crop.width, h: crop.height },
      rotation,
      slotW,
      slotH,
    );
    if (fit.kx > 0.5 || fit.ky > 0.5) {
      const cut = slotBoxInPage(fit, slotW, slotH);
      setBox(leaf, context, "MediaBox", cut);
      setBox(leaf, context, "CropBox", cut);
      for (const key of ["BleedBox", "TrimBox", "ArtBox"])
        leaf.delete(PDFName.of(key));
    }
    placed.push({ page, box, cm: fit.cm });
  }
  copyForm(source, doc, copier);
  return placed;
}
