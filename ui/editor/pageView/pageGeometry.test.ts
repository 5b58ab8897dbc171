import { describe, expect, it } from "vitest";
import { DEFAULT_GEOMETRY, geometryOf, printedTop } from "./pageGeometry";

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

describe("stickers on printed paper", () => {
  // Letter sheets of 1056 px, 28 px apart: a pitch of 1084 px.
  it.each([
    ["on the first sheet", 500, 500],
    ["in the gap, nearer the first sheet", 1069, 1069],
    ["in the gap, nearer the second sheet", 1071, 1043],
    ["on the third sheet", 2 * 1084 + 300, 2 * 1084 + 300 - 56],
  ])("%s", (_name, top, printed) => {
    expect(printedTop(top, DEFAULT_GEOMETRY)).toBe(printed);
  });
});
