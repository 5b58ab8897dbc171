import { describe, expect, it } from "vitest";
import { barPlacement } from "./toolbarPlacement";

// A bar 36 px high over a target from `top` to `bottom`, the scroller's top at 100.
describe("floating toolbar placement", () => {
  it.each([
    ["room above: 8 px over the target", 300, 600, 0, false],
    ["just fits under the scroller's edge", 152, 600, 0, false],
    ["pushed down below the scroller's edge", 120, 600, 32, false],
    [
      "pushed no lower than 8 px above the target's bottom",
      -400,
      150,
      550,
      false,
    ],
    ["gone once the target's bottom passes the edge", -400, 100, 500, true],
  ])("%s", (_name, top, bottom, shift, gone) => {
    expect(barPlacement(top, bottom, 36, 100)).toEqual({ shift, gone });
  });

  it("treats a scroller above the window as the window's top", () => {
    expect(barPlacement(20, 400, 36, -50)).toEqual({ shift: 32, gone: false });
  });
});
