import { describe, expect, it } from "vitest";
import { readCanvasSpec } from "./canvasData";
import { DAMAGED_DATA_MESSAGE } from "../format";

const ID = "0123456789abcdef0123456789abcdef";
const pdfCanvas = (pdf: object, extra: object = {}) => ({
  bg: "pdf",
  pages: 2,
  w: 816,
  h: 1056,
  pdf: {
    id: ID,
    pages: 2,
    sizes: [
      { w: 816, h: 1056 },
      { w: 816, h: 600 },
    ],
    locked: false,
    ...pdf,
  },
  ...extra,
});

describe("canvas data read from a PDF", () => {
  it.each([
    ["an unknown paper", { bg: "grid", pages: 1 }],
    ["a page count past the cap", { bg: "letter", pages: 2001 }],
    ["a fractional page count", { bg: "letter", pages: 1.5 }],
    ["no pages", { bg: "letter", pages: 0 }],
    ["a huge page size", { bg: "letter", pages: 1, w: 1e9, h: 1056 }],
    ["an infinite size", { bg: "letter", pages: 1, w: 816, h: "Infinity" }],
    ["a negative size", { bg: "ruled", pages: 1, w: -816, h: 1056 }],
    [
      "pages stacked past the coordinate range",
      { bg: "letter", pages: 2000, w: 816, h: 90_000 },
    ],
    ["a strange dark value", { bg: "letter", pages: 1, dark: "yes" }],
    ["a PDF canvas without its PDF", { bg: "pdf", pages: 1 }],
    ["a source id that is not a hash", pdfCanvas({ id: "../../session" })],
    ["an upper-case source id", pdfCanvas({ id: ID.toUpperCase() })],
    [
      "fewer sizes than source pages",
      pdfCanvas({ sizes: [{ w: 816, h: 1056 }] }),
    ],
    [
      "a size that is not a number",
      pdfCanvas({
        sizes: [
          { w: 816, h: 1056 },
          { w: "wide", h: 1 },
        ],
      }),
    ],
    [
      "a huge source size",
      pdfCanvas({
        sizes: [
          { w: 816, h: 1056 },
          { w: 816, h: 1e12 },
        ],
      }),
    ],
    ["a source page count past the cap", pdfCanvas({ pages: 5000 })],
    [
      "a layout longer than the canvas",
      pdfCanvas({ layout: [{ s: 0 }, { s: 1 }, { s: null }] }),
    ],
    [
      "a layout slot beyond the source",
      pdfCanvas({ layout: [{ s: 0 }, { s: 7 }] }),
    ],
    [
      "a layout slot turned oddly",
      pdfCanvas({ layout: [{ s: 0, r: 5 }, { s: 1 }] }),
    ],
    ["a locked flag that is not a flag", pdfCanvas({ locked: "no" })],
    ["a canvas that is a list", [1, 2]],
  ])("refuses %s", (_, value) => {
    expect(() => readCanvasSpec(value)).toThrow(DAMAGED_DATA_MESSAGE);
  });

  it("keeps a sound PDF canvas with its layout and drops unknown fields", () => {
    const spec = readCanvasSpec(
      pdfCanvas(
        { layout: [{ s: 1, r: 1 }, { s: null }] },
        { dark: "app", extra: "x" },
      ),
    );
    expect(spec).toEqual({
      bg: "pdf",
      pages: 2,
      w: 816,
      h: 1056,
      dark: "app",
      pdf: {
        id: ID,
        pages: 2,
        sizes: [
          { w: 816, h: 1056 },
          { w: 816, h: 600 },
        ],
        locked: false,
        layout: [{ s: 1, r: 1 }, { s: null }],
      },
    });
  });

  it("reads a missing canvas as one infinite page", () => {
    expect(readCanvasSpec(undefined)).toEqual({ bg: "infinite", pages: 1 });
  });
});
