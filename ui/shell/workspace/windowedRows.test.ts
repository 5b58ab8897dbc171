import { describe, expect, it } from "vitest";
import { rowWindow } from "./windowedRows";

describe("rowWindow", () => {
  it.each([
    // count, row height, list top, scroll, height → first, end
    ["panel at the top", 1000, 26, 0, 0, 260, 0, 22],
    ["scrolled into the middle", 1000, 26, 0, 2600, 260, 88, 122],
    ["list starting below a header", 1000, 26, 40, 40, 260, 0, 22],
    ["scrolled to the end", 100, 26, 0, 2340, 260, 78, 100],
    ["fewer rows than fit", 3, 26, 0, 0, 260, 0, 3],
    ["empty list", 0, 26, 0, 0, 260, 0, 0],
    ["panel not laid out yet", 50, 26, 0, 0, 0, 0, 12],
  ])("%s", (_, count, rowHeight, listTop, scrollTop, height, first, end) => {
    expect(rowWindow(count, rowHeight, listTop, scrollTop, height)).toEqual({
      first,
      end,
    });
  });
});
