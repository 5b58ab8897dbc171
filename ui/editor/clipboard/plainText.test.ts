import { describe, expect, it } from "vitest";
import { markdownToPlain } from "./plainText";

describe("copy as plain text", () => {
  it.each([
    ["# Title\n## Sub", "Title\nSub"],
    ["> quoted\n> more", "quoted\nmore"],
    ["- a\n  * b\n1. c\n2) d", "a\n  b\nc\nd"],
    ["- [ ] task\n- [x] done", "task\ndone"],
    [
      "see [the docs](https://e.com) and ![a cat](cat.png)",
      "see the docs and a cat",
    ],
    ["**bold** __under__ ~~gone~~ ==mark== <u>u</u>", "bold under gone mark u"],
    ["*it* and _it_", "it and it"],
    ["`my_var` and file_name_v2", "my_var and file_name_v2"],
    ["``a `tick` b`` stays", "a `tick` b stays"],
    ["`**not bold**`", "**not bold**"],
    ["2*3*4 and snake_case_name", "2*3*4 and snake_case_name"],
  ])("%j", (markdown, plain) => {
    expect(markdownToPlain(markdown)).toBe(plain);
  });
});
