import { describe, expect, it } from "vitest";
import { DEFAULT_ATTRIBUTES } from "../imageTitle";
import { readImage, writeImage, type ImageRecord } from "./imageMarkdown";

const image = (fields: Partial<ImageRecord>): ImageRecord => ({
  ...DEFAULT_ATTRIBUTES,
  alt: "",
  src: "",
  ...fields,
});

describe("image Markdown form", () => {
  it.each<[string, Partial<ImageRecord>, string]>([
    ["plain", { alt: "a", src: "a.png" }, "![a](a.png)"],
    ["a target with a space", { src: "my pic.png" }, "![](<my pic.png>)"],
    ["a target with parentheses", { src: "shot(1).png" }, "![](<shot(1).png>)"],
    [
      "a target with angle brackets",
      { src: "a<b>.png" },
      "![](<a\\<b\\>.png>)",
    ],
    [
      "a target with escaped backslashes stays as written",
      { src: "/p/back\\\\slash.png" },
      "![](/p/back\\\\slash.png)",
    ],
    [
      "alt text with brackets and a backslash",
      { alt: "see [1] \\o/", src: "a.png" },
      "![see \\[1\\] \\\\o/](a.png)",
    ],
    [
      "a plain title becomes an item",
      { alt: "x", src: "a.png", title: 'say "hi"' },
      '![x](a.png "quillory-title:say%20%22hi%22")',
    ],
    [
      "a centred image",
      { src: "a.png", align: "center", width: 320 },
      '![](a.png "quillory-align:center;quillory-width:320")',
    ],
  ])("%s", (_name, fields, markdown) => {
    const record = image(fields);
    expect(writeImage(record)).toBe(markdown);
    expect(readImage(markdown)).toEqual(record);
  });

  it.each([
    ['![x](a.png "A title")', { alt: "x", src: "a.png", title: "A title" }],
    ["![x](shot(1).png)", { alt: "x", src: "shot(1).png" }],
    ["![x]( a.png )", { alt: "x", src: "a.png" }],
    ["![\\[1\\]](a.png)", { alt: "[1]", src: "a.png" }],
    ['![x](a.png "t \\"q\\"")', { alt: "x", src: "a.png", title: 't "q"' }],
  ])("reads %s", (markdown, fields) => {
    expect(readImage(markdown)).toEqual(image(fields));
  });

  it.each([
    "![x](a.png",
    "![x](a b.png)",
    "![x](a.png 'single')",
    "![x](a.png) tail",
    "![x](<a\nb.png>)",
    "[x](a.png)",
  ])("is not an image: %j", (markdown) => {
    expect(readImage(markdown)).toBeNull();
  });

  it("keeps an edited alt text with brackets an image", () => {
    const edited = writeImage(image({ alt: "see [1]", src: "a.png" }));
    expect(readImage(edited)?.alt).toBe("see [1]");
  });
});
