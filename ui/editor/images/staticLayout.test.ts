import { describe, expect, it } from "vitest";
import { readImage } from "./imageMarkdown";
import { staticImageLayout, stickerBottom } from "./staticLayout";
import type { NaturalSize } from "./naturalSizes";

const MAX = 732;

function layoutOf(title: string, natural?: NaturalSize) {
  const record = readImage(`![a](p.png "${title}")`);
  if (!record) throw new Error(`not an image: ${title}`);
  return staticImageLayout(record, natural, MAX);
}

describe("static image layout", () => {
  it.each<[string, string, NaturalSize | undefined, Record<string, string>]>([
    [
      "a centred image with a width",
      "quillory-align:center;quillory-width:320",
      { width: 640, height: 480 },
      {
        outer: "display:block;margin:18px auto 8px;",
        frame:
          "position:relative;display:block;line-height:0;width:320px;max-width:100%;margin:0 auto;",
        image:
          "display:block;width:100%;height:auto;margin:0;border-radius:6px;",
      },
    ],
    [
      "a sized image takes its share of the column",
      "quillory-align:right;quillory-size:50",
      undefined,
      {
        outer: "display:block;margin:18px 0 8px auto;",
        frame:
          "position:relative;display:block;line-height:0;width:366px;max-width:100%;margin:0 0 0 auto;",
      },
    ],
    [
      "an inline image of unknown size keeps its own width",
      "plain title",
      undefined,
      {
        outer: "display:inline-block;vertical-align:text-bottom;margin:0 3px;",
        frame: "position:relative;display:block;line-height:0;max-width:100%;",
        image:
          "display:block;max-width:100%;height:auto;margin:0;border-radius:6px;",
      },
    ],
    [
      "a crop shows its window, capped at the column",
      "quillory-align:left;quillory-crop:10,0,10,0",
      { width: 1000, height: 500 },
      {
        frame:
          "position:relative;display:block;line-height:0;overflow:hidden;border-radius:6px;aspect-ratio:1.6;width:732px;max-width:100%;margin:0 auto 0 0;",
        image:
          "position:absolute;max-width:none;height:auto;width:125%;left:-12.5%;top:0%;margin:0;",
      },
    ],
    [
      "a crop waits for the natural size",
      "quillory-crop:10,0,10,0",
      undefined,
      {
        frame: "position:relative;display:block;line-height:0;max-width:100%;",
      },
    ],
    [
      "a quarter turn takes its rotated footprint",
      "quillory-align:left;quillory-width:200;quillory-rotate:90",
      { width: 400, height: 200 },
      {
        outer:
          "display:block;margin:18px auto 8px 0;position:relative;width:100px;height:200px;max-width:none;",
        frame:
          "position:relative;display:block;line-height:0;width:200px;max-width:100%;transform:rotate(90deg);margin:0 auto 0 0;max-width:none;position:absolute;left:-50px;top:50px;",
      },
    ],
    [
      "a sticker sits at its place above the text",
      "quillory-align:sticker;quillory-pos:100,200;quillory-z:3",
      { width: 480, height: 240 },
      {
        outer:
          "position:absolute;display:block;margin:0;left:92px;top:188px;z-index:13;",
        frame: "position:relative;display:block;line-height:0;width:240px;",
      },
    ],
  ])("%s", (_name, title, natural, expected) => {
    expect(layoutOf(title, natural)).toMatchObject(expected);
  });

  it("measures a turned sticker's lowest edge from its rotated box", () => {
    const layout = layoutOf(
      "quillory-align:sticker;quillory-pos:100,200;quillory-rotate:90",
      { width: 240, height: 120 },
    );
    expect(layout.top).toBe(188);
    expect(layout.box).toEqual({ width: 240, height: 120 });
    expect(stickerBottom(layout, 90)).toBeCloseTo(188 + 60 + 120);
    expect(stickerBottom(layout, 0)).toBeCloseTo(188 + 120);
  });
});
