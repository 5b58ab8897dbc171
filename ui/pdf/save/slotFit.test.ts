import { describe, expect, it } from "vitest";
import { applyMatrix, slotBoxInPage, slotFit } from "./slotFit";

const close = (actual: readonly number[], expected: readonly number[]) =>
  actual.forEach((v, i) => expect(v).toBeCloseTo(expected[i]!, 6));

describe("fitting a source page into a slot", () => {
  // crop box, rotation, slot size -> where the slot's corners land in page space
  it.each([
    [
      "same shape, unrotated",
      { x: 0, y: 0, w: 612, h: 792 },
      0,
      612,
      792,
      [0, 0],
      [612, 792],
      0,
      0,
    ],
    [
      "offset crop box",
      { x: 50, y: 100, w: 612, h: 792 },
      0,
      612,
      792,
      [50, 100],
      [662, 892],
      0,
      0,
    ],
    [
      "half size slot",
      { x: 0, y: 0, w: 612, h: 792 },
      0,
      306,
      396,
      [0, 0],
      [612, 792],
      0,
      0,
    ],
    // Scaled by 612/792 to fit the width: the slot spans 792 * 792/612 page points, centred on the page.
    [
      "landscape page in a portrait slot",
      { x: 0, y: 0, w: 792, h: 612 },
      0,
      612,
      792,
      [0, 306 - 396 * (792 / 612)],
      [792, 306 + 396 * (792 / 612)],
      0,
      (792 - (612 * 612) / 792) / 2,
    ],
  ])("%s", (_, crop, rotation, w, h, lowerLeft, upperRight, kx, ky) => {
    const fit = slotFit(crop, rotation, w, h);
    close(applyMatrix(fit.cm, 0, 0), lowerLeft);
    close(applyMatrix(fit.cm, w, h), upperRight);
    expect(fit.kx).toBeCloseTo(kx, 6);
    expect(fit.ky).toBeCloseTo(ky, 6);
  });

  it.each([
    // A page turned a quarter shows its left edge on top: the slot's top left is the page's bottom left.
    [90, [0, 0], [612, 0]],
    [180, [612, 0], [612, 792]],
    [270, [612, 792], [0, 792]],
  ])(
    "turned %i degrees, the slot's top left and bottom left land on the page's corners",
    (rotation, topLeft, bottomLeft) => {
      const crop = { x: 0, y: 0, w: 612, h: 792 };
      const sideways = rotation !== 180;
      const [w, h] = sideways ? [792, 612] : [612, 792];
      const fit = slotFit(crop, rotation, w, h);
      close(applyMatrix(fit.cm, 0, h), topLeft);
      close(applyMatrix(fit.cm, 0, 0), bottomLeft);
    },
  );

  it("cuts a landscape page in a portrait slot to the slot's shape, centred", () => {
    const fit = slotFit({ x: 0, y: 0, w: 792, h: 612 }, 0, 612, 792);
    const box = slotBoxInPage(fit, 612, 792);
    expect(box.w / box.h).toBeCloseTo(612 / 792, 6);
    expect(box.x).toBeCloseTo(0, 6);
    expect(box.y + box.h / 2).toBeCloseTo(306, 6);
  });
});
