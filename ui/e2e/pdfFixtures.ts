/** Small PDFs made for the tests with pdf-lib: coloured boxes, text and links. */
import { createHash } from "node:crypto";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import {
  PDFDocument,
  PDFName,
  PDFString,
  StandardFonts,
  rgb,
  type PDFPage,
} from "pdf-lib";

export interface FixturePage {
  /** Size in points. */
  readonly size: readonly [number, number];
  /** A filled box [x, y, w, h] in points from the bottom-left, and its colour. */
  readonly box?: {
    readonly at: readonly [number, number, number, number];
    readonly color: readonly [number, number, number];
  };
  /** A line of text at 72 pt from the left, 100 pt from the top. */
  readonly text?: string;
  /** Link annotations: an address over a rectangle [x0, y0, x1, y1] in points. */
  readonly links?: readonly {
    readonly url: string;
    readonly rect: readonly number[];
  }[];
}

function addLinks(
  doc: PDFDocument,
  page: PDFPage,
  links: FixturePage["links"],
) {
  if (!links?.length) return;
  const refs = links.map(({ url, rect }) =>
    doc.context.register(
      doc.context.obj({
        Type: "Annot",
        Subtype: "Link",
        Rect: [...rect],
        Border: [0, 0, 0],
        A: { Type: "Action", S: "URI", URI: PDFString.of(url) },
      }),
    ),
  );
  page.node.set(PDFName.of("Annots"), doc.context.obj(refs));
}

export async function makePdf(
  pages: readonly FixturePage[],
): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const spec of pages) {
    const page = doc.addPage([...spec.size]);
    if (spec.box) {
      const [x, y, width, height] = spec.box.at;
      page.drawRectangle({
        x,
        y,
        width,
        height,
        color: rgb(...spec.box.color),
      });
    }
    if (spec.text)
      page.drawText(spec.text, {
        x: 72,
        y: spec.size[1] - 100,
        size: 24,
        font,
      });
    addLinks(doc, page, spec.links);
  }
  return doc.save();
}

/** The content id of a source PDF: the first 16 bytes of its SHA-256 digest, in hexadecimal. */
export function sourceId(bytes: Uint8Array): string {
  return createHash("sha256").update(bytes).digest("hex").slice(0, 32);
}

/** Writes the kept copy of `bytes` into a configuration folder; returns its id. */
export async function keepCopy(
  configDir: string,
  bytes: Uint8Array,
): Promise<string> {
  const id = sourceId(bytes);
  const dir = path.join(configDir, "pdf-sources");
  await mkdir(dir, { recursive: true });
  await writeFile(path.join(dir, `${id}.pdf`), bytes);
  return id;
}

/** A PDF canvas over `pages` pages of the given slot sizes (canvas units). */
export function pdfCanvas(
  id: string,
  sizes: readonly { w: number; h: number }[],
) {
  return {
    bg: "pdf",
    pages: sizes.length,
    w: sizes[0]!.w,
    h: sizes[0]!.h,
    pdf: { id, pages: sizes.length, sizes, locked: false },
  };
}
