import { describe, expect, it } from "vitest";
import { wordAround, wordsIn } from "./spellWords";

describe("spell words", () => {
  it.each<[string, string[]]>([
    ["don't it’s e.g. fine", ["don't", "it’s", "e.g", "fine"]],
    ["naïve café 123 a_b", ["naïve", "café", "a", "b"]],
    ["trailing' quote. end", ["trailing", "quote", "end"]],
    ["see https://exmaple.com/pagez or www.foo.org", ["see", "or"]],
    ["mail me@exmaple.com now", ["mail", "now"]],
  ])("%s", (text, expected) => {
    expect(wordsIn(text).map((w) => w.word)).toEqual(expected);
  });

  it("takes the word around an offset, ends included", () => {
    expect(wordAround("say helo now", 4)?.word).toBe("helo");
    expect(wordAround("say helo now", 8)?.word).toBe("helo");
    expect(wordAround("say  now", 4)).toBeNull();
  });
});
