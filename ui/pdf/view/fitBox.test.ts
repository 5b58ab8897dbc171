import { describe, expect, it } from "vitest";
import { fitBox, type FittedPage } from "./fitBox";

/** A page of `w` × `h` points with its own rotation, viewed the way PDF.js does: turned sizes swap. */
function page(w: number, h: number, rotate = 0): FittedPage {
  return {
    rotate,
    getViewport: ({ scale, rotation }) =>
      rotation % 180 === 0
        ? { width: w * scale, height: h * scale }
        : { width: h * scale, height: w * scale },
  };
}

const LETTER_SLOT = { w: 816, h: 1056 };

describe("fitBox", () => {
  it.each([
    // name, page, slot, extra quarter turns, expected {k, x, y, w, h}
    [
      "letter page in a letter slot fills it at 4/3 units per point",
      page(612, 792),
      LETTER_SLOT,
      0,
      { k: 4 / 3, x: 0, y: 0, w: 816, h: 1056 },
    ],
    [
      "landscape page in a portrait slot is centred vertically",
      page(842, 595),
      LETTER_SLOT,
      0,
      {
        k: 816 / 842,
        x: 0,
        y: (1056 - (816 * 595) / 842) / 2,
        w: 816,
        h: (816 * 595) / 842,
      },
    ],
    [
      "page rotated by its own /Rotate is fitted turned",
      page(612, 792, 90),
      LETTER_SLOT,
      0,
      {
        k: 816 / 792,
        x: 0,
        y: (1056 - 612 * (816 / 792)) / 2,
        w: 816,
        h: 612 * (816 / 792),
      },
    ],
    [
      "a slot's quarter turn adds to the page's rotation",
      page(612, 792, 90),
      LETTER_SLOT,
      1,
      { k: 4 / 3, x: 0, y: 0, w: 816, h: 1056 },
    ],
    [
      "a negative turn is the same as three",
      page(612, 792),
      LETTER_SLOT,
      -1,
      {
        k: 816 / 792,
        x: 0,
        y: (1056 - 612 * (816 / 792)) / 2,
        w: 816,
        h: 612 * (816 / 792),
      },
    ],
    [
      "a tall narrow page is centred horizontally",
      page(100, 792),
      LETTER_SLOT,
      0,
      {
        k: 1056 / 792,
        x: (816 - 100 * (1056 / 792)) / 2,
        y: 0,
        w: 100 * (1056 / 792),
        h: 1056,
      },
    ],
    [
      "a half-size slot halves the scale",
      page(612, 792),
      { w: 408, h: 528 },
      0,
      { k: 2 / 3, x: 0, y: 0, w: 408, h: 528 },
    ],
    [
      "a page without area draws nothing",
      page(0, 0),
      LETTER_SLOT,
      0,
      { k: 0, x: 0, y: 0, w: 0, h: 0 },
    ],
    [
      "an empty slot draws nothing",
      page(612, 792),
      { w: 0, h: 0 },
      0,
      { k: 0, x: 0, y: 0, w: 0, h: 0 },
    ],
  ] as const)("%s", (_, p, slot, turns, expected) => {
    const fit = fitBox(p, slot, turns);
    for (const key of ["k", "x", "y", "w", "h"] as const)
      expect(fit[key], key).toBeCloseTo(expected[key], 6);
  });
});
