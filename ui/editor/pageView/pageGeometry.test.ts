import { describe, expect, it } from "vitest";
import { geometryOf } from "./pageGeometry";

describe("sheet geometry", () => {
  it.each([
    ["A4", "portrait", "normal", 794, 1122, 96],
    ["A4", "landscape", "normal", 1122, 794, 96],
    ["Letter", "portrait", "narrow", 816, 1056, 48],
    ["Legal", "portrait", "wide", 816, 1344, 144],
    ["Legal", "landscape", "narrow", 1344, 816, 48],
    ["Tabloid", "portrait", "normal", 816, 1056, 96],
    ["a4", "sideways", "huge", 816, 1056, 96],
  ])("%s %s %s", (size, orientation, margins, width, height, margin) => {
    expect(
      geometryOf({
        exportPdfPageSize: size,
        exportPdfOrientation: orientation,
        exportPdfMargins: margins,
      }),
    ).toEqual({ width, height, margin });
  });
});
