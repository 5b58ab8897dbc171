/**
 * Writing canvases as PDFs and reading them back, through the same code the
 * worker runs: page sizes, the data streams, reopening, and damaged data.
 */
import { describe, expect, it } from "vitest";
import {
  PDFDocument,
  PDFName,
  PDFRawStream,
  PDFArray,
  PDFString,
} from "pdf-lib";
import { buildCanvasPdf, type CanvasPdfJob } from "./save/buildCanvasPdf";
import { plainCanvas, readCanvasPdf } from "./open/readCanvasPdf";
import { deflate, inflate } from "./save/deflate";
import { hashBytes } from "./sourceId";
import { commitInk } from "../ink/history";
import { emptyInk, itemsAt } from "../ink/model";
import { serializeInkJson } from "../ink/serialize";
import {
  MAX_PAGES,
  type CanvasSpec,
  type InkHistory,
  type InkItem,
} from "../ink/types";
import {
  DAMAGED_DATA_MESSAGE,
  DAMAGED_PDF_MESSAGE,
  DAMAGED_SOURCE_MESSAGE,
  EMPTY_PDF_MESSAGE,
} from "./format";

const stroke = (
  id: string,
  pts: number[],
  extra: Partial<InkItem> = {},
): InkItem => ({
  id,
  kind: "pen",
  pts,
  color: "#1B1B1B",
  size: 4,
  opacity: 1,
  ...extra,
});

function historyOf(...items: InkItem[]): InkHistory {
  let tab = { ink: emptyInk(), inkRev: 0 };
  for (const item of items)
    tab = commitInk(tab, {
      kind: "add",
      label: "Draw",
      add: [item],
      del: [],
    })!.tab;
  return tab.ink;
}

function job(
  spec: CanvasSpec,
  ink: InkHistory,
  extra: Partial<CanvasPdfJob> = {},
): CanvasPdfJob {
  return {
    title: "Sketch.pdf",
    spec,
    inkJson: serializeInkJson(ink),
    paperDark: false,
    screenAdapts: false,
    ...extra,
  };
}

async function pageSizes(bytes: Uint8Array) {
  const doc = await PDFDocument.load(bytes);
  return doc.getPages().map((page) => [page.getWidth(), page.getHeight()]);
}

async function sourcePdf(sizes: [number, number][]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (const size of sizes) doc.addPage(size).drawText("Original page text");
  return doc.save();
}

describe("canvas PDFs", () => {
  it.each<[string, CanvasSpec, InkItem[], number[][]]>([
    [
      "an empty infinite canvas is one letter page",
      { bg: "infinite", pages: 1 },
      [],
      [[612, 792]],
    ],
    [
      "a short stroke on an infinite canvas gets a page of 400 units",
      { bg: "infinite", pages: 1 },
      [stroke("a", [0, 0, 0.5, 100, 0, 0.5])],
      [[300, 300]],
    ],
    [
      "ruled A5 pages keep their size",
      { bg: "ruled", pages: 2, w: 559, h: 794 },
      [],
      [
        [419.25, 595.5],
        [419.25, 595.5],
      ],
    ],
    [
      "an infinite canvas wider than a PDF page is scaled into it",
      { bg: "infinite", pages: 1 },
      [stroke("a", [0, 0, 0.5, 40_000, 10_000, 0.5])],
      [[14_400, (10_080 * 14_400) / 40_080]],
    ],
  ])("%s", async (_, spec, items, sizes) => {
    const bytes = await buildCanvasPdf(job(spec, historyOf(...items)));
    const got = await pageSizes(bytes);
    expect(got.length).toBe(sizes.length);
    got.forEach(([w, h], i) => {
      expect(w).toBeCloseTo(sizes[i]![0]!, 1);
      expect(h).toBeCloseTo(sizes[i]![1]!, 1);
    });
  });

  it("reopens with the same canvas, items and history, and names Quillory as producer", async () => {
    const ink = historyOf(
      stroke("a", [10, 10, 0.5, 200, 30.04, 0.61]),
      stroke("b", [10, 400, 0.5, 300, 420, 0.5], {
        kind: "highlighter",
        color: "#FFC83D",
        opacity: 0.4,
        size: 16,
      }),
    );
    const spec: CanvasSpec = {
      bg: "ruled",
      pages: 2,
      w: 816,
      h: 1056,
      dark: true,
    };
    const bytes = await buildCanvasPdf(job(spec, ink));
    const read = await readCanvasPdf(bytes);
    expect(read.kind).toBe("canvas");
    if (read.kind !== "canvas") return;
    expect(read.canvas).toEqual(spec);
    expect(read.ink.cursor).toBe(2);
    expect(read.ink.actions.map((a) => a.label)).toEqual(["Draw", "Draw"]);
    expect([...itemsAt(read.ink).values()].map((i) => i.pts)).toEqual([
      [10, 10, 0.5, 200, 30, 0.61],
      [10, 400, 0.5, 300, 420, 0.5],
    ]);
    const doc = await PDFDocument.load(bytes, { updateMetadata: false });
    expect(doc.getProducer()).toBe("Quillory");
    expect(doc.getTitle()).toBe("Sketch.pdf");
  });

  it("keeps the source exactly, copies its pages with their filters and fits a landscape page to its slot", async () => {
    const original = await sourcePdf([
      [612, 792],
      [792, 612],
    ]);
    const id = await hashBytes(original);
    const spec: CanvasSpec = {
      bg: "pdf",
      pages: 3,
      w: 816,
      h: 1056,
      pdf: {
        id,
        pages: 2,
        sizes: [
          { w: 816, h: 1056 },
          { w: 816, h: 1056 },
        ],
        locked: false,
        layout: [{ s: 0 }, { s: 1 }, { s: 0 }],
      },
    };
    const bytes = await buildCanvasPdf(
      job(spec, historyOf(stroke("a", [100, 100, 0.5, 300, 200, 0.5])), {
        source: original,
      }),
    );
    const doc = await PDFDocument.load(bytes);
    const read = await readCanvasPdf(bytes);
    expect(read.kind === "canvas" && read.source).toEqual(original);
    const [, landscape] = doc.getPages();
    expect(
      landscape!.getMediaBox().width / landscape!.getMediaBox().height,
    ).toBeCloseTo(816 / 1056, 4);
    expect(landscape!.getMediaBox().x).toBeCloseTo(0, 4);
    for (const [ref, object] of doc.context.enumerateIndirectObjects())
      if (object instanceof PDFRawStream)
        expect(
          object.dict.get(PDFName.of("Filter")),
          String(ref),
        ).toBeDefined();
  });

  it("writes black ink light on dark paper, and as it is on white", async () => {
    const ink = historyOf(
      stroke("a", [10, 10, 0.5, 200, 30, 0.5], { kind: "line" }),
    );
    const contents = async (spec: CanvasSpec, paperDark: boolean) => {
      const doc = await PDFDocument.load(
        await buildCanvasPdf(job(spec, ink, { paperDark })),
      );
      const texts: string[] = [];
      for (const [, object] of doc.context.enumerateIndirectObjects())
        if (
          object instanceof PDFRawStream &&
          object.dict.get(PDFName.of("Type")) === undefined
        )
          texts.push(
            new TextDecoder().decode(await inflate(object.contents, 1e7)),
          );
      return texts.join("\n");
    };
    const dark = await contents({ bg: "letter", pages: 1, dark: true }, true);
    expect(dark).toContain("0.102 0.102 0.102 rg");
    expect(dark).toContain("0.949 0.949 0.949 RG");
    expect(dark).not.toContain("0.1059 0.1059 0.1059 RG");
    const light = await contents({ bg: "letter", pages: 1 }, false);
    expect(light).toContain("0.1059 0.1059 0.1059 RG");
  });

  it("writes a duplicated source page a second time without its links", async () => {
    const source = await PDFDocument.create();
    const page = source.addPage([612, 792]);
    const link = source.context.register(
      source.context.obj({
        Type: "Annot",
        Subtype: "Link",
        Rect: [0, 0, 100, 100],
        A: { S: "URI", URI: PDFString.of("https://example.org") },
      }),
    );
    page.node.set(PDFName.of("Annots"), source.context.obj([link]));
    const original = await source.save();
    const id = await hashBytes(original);
    const spec: CanvasSpec = {
      bg: "pdf",
      pages: 2,
      pdf: {
        id,
        pages: 1,
        sizes: [{ w: 816, h: 1056 }],
        locked: false,
        layout: [{ s: 0 }, { s: 0 }],
      },
    };
    const doc = await PDFDocument.load(
      await buildCanvasPdf(job(spec, emptyInk(), { source: original })),
    );
    const annots = doc
      .getPages()
      .map(
        (p) => p.node.lookupMaybe(PDFName.of("Annots"), PDFArray)?.size() ?? 0,
      );
    expect(annots).toEqual([1, 0]);
  });

  it("refuses to write a PDF canvas without its source rather than write blank pages", async () => {
    const spec: CanvasSpec = {
      bg: "pdf",
      pages: 1,
      pdf: {
        id: "0".repeat(32),
        pages: 1,
        sizes: [{ w: 816, h: 1056 }],
        locked: false,
      },
    };
    await expect(buildCanvasPdf(job(spec, emptyInk()))).rejects.toThrow(
      /could not be found/,
    );
  });

  it("opens a plain PDF as a PDF canvas over its pages, scaled to letter width", async () => {
    const original = await sourcePdf([
      [612, 792],
      [792, 612],
    ]);
    const read = await readCanvasPdf(original);
    expect(read).toEqual({
      kind: "plain",
      canvas: {
        bg: "pdf",
        pages: 2,
        w: 816,
        h: 1056,
        pdf: {
          id: await hashBytes(original),
          pages: 2,
          sizes: [
            { w: 816, h: 1056 },
            { w: 816, h: (612 * 816) / 792 },
          ],
          locked: false,
        },
      },
    });
  });

  /** A PDF carrying `data` as its canvas data (and `source` as its source). */
  async function tampered(
    data: string,
    source?: Uint8Array,
  ): Promise<Uint8Array> {
    const doc = await PDFDocument.create();
    doc.addPage();
    const packed = await deflate(new TextEncoder().encode(data));
    doc.catalog.set(
      PDFName.of("QuilloryCanvas"),
      doc.context.register(
        doc.context.stream(packed, { Filter: "FlateDecode" }),
      ),
    );
    if (source)
      doc.catalog.set(
        PDFName.of("QuillorySource"),
        doc.context.register(
          doc.context.stream(await deflate(source), { Filter: "FlateDecode" }),
        ),
      );
    return doc.save();
  }

  it.each<[string, () => Promise<Uint8Array>, string]>([
    [
      "canvas JSON that does not parse",
      () => tampered("{not json"),
      DAMAGED_DATA_MESSAGE,
    ],
    [
      "a canvas with an oversized page count",
      () =>
        tampered(
          JSON.stringify({ canvas: { bg: "letter", pages: 1e9 }, ink: {} }),
        ),
      DAMAGED_DATA_MESSAGE,
    ],
    [
      "a PDF canvas without its source",
      () =>
        tampered(
          JSON.stringify({
            canvas: {
              bg: "pdf",
              pages: 1,
              pdf: { id: "a".repeat(32), pages: 1, sizes: [{ w: 1, h: 1 }] },
            },
          }),
        ),
      DAMAGED_SOURCE_MESSAGE,
    ],
    [
      "a source that does not hash to the canvas's id",
      async () =>
        tampered(
          JSON.stringify({
            canvas: {
              bg: "pdf",
              pages: 1,
              pdf: { id: "a".repeat(32), pages: 1, sizes: [{ w: 1, h: 1 }] },
            },
          }),
          await sourcePdf([[612, 792]]),
        ),
      DAMAGED_DATA_MESSAGE,
    ],
    [
      "bytes that are no PDF",
      async () => new TextEncoder().encode("hello"),
      DAMAGED_PDF_MESSAGE,
    ],
    [
      "a PDF without pages",
      async () => (await PDFDocument.create()).save({ addDefaultPage: false }),
      EMPTY_PDF_MESSAGE,
    ],
  ])("gives its message for %s", async (_, make, message) => {
    await expect(readCanvasPdf(await make())).rejects.toThrow(message);
  });

  it("refuses a PDF of more pages than a canvas holds, plain or encrypted", () => {
    const sizes = Array.from({ length: MAX_PAGES + 1 }, () => ({
      w: 816,
      h: 1056,
    }));
    expect(() => plainCanvas("a".repeat(32), sizes, false)).toThrow(
      "This PDF has 2,001 pages; Quillory opens PDFs of up to 2,000 pages.",
    );
    expect(() =>
      plainCanvas("a".repeat(32), sizes.slice(1), true),
    ).not.toThrow();
  });
});
