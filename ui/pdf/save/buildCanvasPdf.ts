/**
 * Writing a canvas as a PDF: the pages with their paper or original pages,
 * the ink over them, and the canvas with its whole history (and, for a PDF
 * canvas, its source) in catalog streams so the file opens for editing again.
 * Runs wherever it is called; the page hands it to a worker.
 */
import { PDFDocument, PDFName, type PDFImage, type PDFPage } from "pdf-lib";
import { pageCount, pageSize } from "../../ink/geometry";
import { itemsAt } from "../../ink/model";
import { parseInk } from "../../ink/parse";
import type { InkAdaptation } from "../../ink/paint";
import type { CanvasSpec, InkItem } from "../../ink/types";
import { CANVAS_KEY, MissingPdfSource, PRODUCER, SOURCE_KEY } from "../format";
import { compressUnfiltered, flateStream } from "./compress";
import { cm } from "./contentText";
import { deflate } from "./deflate";
import { inkText, type PageResources } from "./drawInk";
import { paperText } from "./paper";
import {
  infinitePage,
  itemsByPage,
  paperPages,
  type OutputPage,
} from "./pagePlan";
import { placeSourcePages, type PlacedPage } from "./sourcePages";

export interface CanvasPdfJob {
  readonly title: string;
  readonly spec: CanvasSpec;
  /**
   * The written history (`serializeInkJson`). The items drawn are read back
   * from it here: text crosses to a worker as one copy, where the items
   * themselves would be cloned number by number on the page's thread.
   */
  readonly inkJson: string;
  /** The source PDF of a PDF canvas. */
  readonly source?: Uint8Array;
  /** The rough paper's texture tile as PNG, when it could be drawn. */
  readonly roughTile?: Uint8Array;
  /** Whether Blank and Notebook pages are dark. */
  readonly paperDark: boolean;
  /** Whether the screen adapts ink colours to the paper on this canvas. */
  readonly screenAdapts: boolean;
}

const PICTURE = /^data:image\/(png|jpeg);base64,([A-Za-z0-9+/]*={0,2})$/;

function base64Bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Embeds each distinct PNG or JPEG picture once; others, and any that fail, are left out. */
async function embedPictures(
  doc: PDFDocument,
  items: readonly InkItem[],
): Promise<Map<string, PDFImage>> {
  const pictures = new Map<string, PDFImage>();
  const tried = new Set<string>();
  for (const item of items) {
    const src = item.kind === "image" ? item.src : undefined;
    if (!src || tried.has(src)) continue;
    tried.add(src);
    const match = PICTURE.exec(src);
    if (!match) continue;
    try {
      const bytes = base64Bytes(match[2]!);
      pictures.set(
        src,
        match[1] === "png"
          ? await doc.embedPng(bytes)
          : await doc.embedJpg(bytes),
      );
    } catch (error) {
      console.error("Could not embed a picture in the PDF", error);
    }
  }
  return pictures;
}

function resourcesOf(
  page: PDFPage,
  pictures: ReadonlyMap<string, PDFImage>,
): PageResources {
  const states = new Map<string, string>();
  const names = new Map<string, string>();
  return {
    opacity(fill, stroke) {
      const ca = Math.max(0, Math.min(1, fill));
      const CA = Math.max(0, Math.min(1, stroke));
      if (ca === 1 && CA === 1) return null;
      const key = `${ca}/${CA}`;
      let name = states.get(key);
      if (!name) {
        const state = page.doc.context.obj({ Type: "ExtGState", ca, CA });
        name = page.node.newExtGState("GS", state).asString().slice(1);
        states.set(key, name);
      }
      return name;
    },
    picture(src) {
      const image = pictures.get(src);
      if (!image) return null;
      let name = names.get(src);
      if (!name) {
        name = page.node.newXObject("Im", image.ref).asString().slice(1);
        names.set(src, name);
      }
      return name;
    },
  };
}

function addContent(page: PDFPage, text: string): void {
  if (!text) return;
  const context = page.doc.context;
  page.node.addContentStream(context.register(context.stream(text)));
}

/** Ink colours as the exported page needs them: black ink never stays black on dark paper. */
function adaptationFor(job: CanvasPdfJob, dark: boolean): InkAdaptation {
  if (dark) return "dark";
  return job.screenAdapts ? "light" : null;
}

function paperPlaced(
  doc: PDFDocument,
  boxes: readonly OutputPage[],
): PlacedPage[] {
  return boxes.map((box) => ({
    page: doc.addPage([box.w * box.unit, box.h * box.unit]),
    box,
  }));
}

async function canvasDataStream(doc: PDFDocument, job: CanvasPdfJob) {
  const text = `{"type":"quillory-canvas","v":1,"canvas":${JSON.stringify(job.spec)},"ink":${job.inkJson}}`;
  return flateStream(
    doc.context,
    await deflate(new TextEncoder().encode(text)),
  );
}

export async function buildCanvasPdf(job: CanvasPdfJob): Promise<Uint8Array> {
  const { spec } = job;
  // Paper in place of missing original pages would be written over the file.
  if (spec.bg === "pdf" && !job.source) throw new MissingPdfSource();
  const doc = await PDFDocument.create();
  doc.setProducer(PRODUCER);
  doc.setTitle(job.title);
  const items = [...itemsAt(parseInk(JSON.parse(job.inkJson))).values()];
  const infinite = spec.bg === "infinite";
  const count = pageCount(spec);
  const geometry = infinite ? null : pageSize(spec);
  const placed =
    job.source && spec.bg === "pdf"
      ? await placeSourcePages(doc, spec, geometry!, count, job.source)
      : paperPlaced(
          doc,
          geometry ? paperPages(geometry, count) : [infinitePage(items)],
        );
  const byPage = itemsByPage(
    items,
    placed.map((entry) => entry.box),
    geometry ? { ...geometry, n: count } : null,
  );
  const pictures = await embedPictures(doc, items);
  const tile =
    job.roughTile && spec.bg === "rough"
      ? await doc.embedPng(job.roughTile)
      : null;
  const dark = job.paperDark && (spec.bg === "letter" || spec.bg === "ruled");

  placed.forEach(({ page, box, cm: matrix }, i) => {
    const res = resourcesOf(page, pictures);
    const height = box.h * box.unit;
    const parts: string[] = [];
    if (matrix) parts.push("q", cm(matrix));
    else if (
      spec.bg === "letter" ||
      spec.bg === "ruled" ||
      spec.bg === "rough"
    ) {
      const tileName = tile
        ? page.node.newXObject("Paper", tile.ref).asString().slice(1)
        : null;
      parts.push(
        paperText(box.w, box.h, box.unit, {
          kind: spec.bg,
          dark,
          tile: tileName,
        }),
      );
    }
    parts.push(
      inkText(
        byPage[i] ?? [],
        { ox: box.x, oy: box.y, height, unit: box.unit },
        adaptationFor(job, dark && !matrix),
        res,
      ),
    );
    if (matrix) parts.push("Q");
    addContent(page, parts.filter(Boolean).join("\n"));
  });

  const [data, source] = await Promise.all([
    canvasDataStream(doc, job),
    spec.bg === "pdf" && job.source
      ? deflate(job.source).then((packed) => flateStream(doc.context, packed))
      : Promise.resolve(null),
  ]);
  doc.catalog.set(PDFName.of(CANVAS_KEY), data);
  if (source) doc.catalog.set(PDFName.of(SOURCE_KEY), source);
  await doc.flush();
  await compressUnfiltered(doc.context);
  return doc.save({ useObjectStreams: true });
}
