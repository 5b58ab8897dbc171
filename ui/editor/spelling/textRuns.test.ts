import { describe, expect, it } from "vitest";
import { wordAround } from "./spellWords";
import { pointInRun, runAround } from "./textRuns";

/** A paragraph drawn as adjacent text nodes, as the editor draws long text. */
function paragraph(...chunks: string[]): Text[] {
  const element = document.createElement("div");
  element.append(...chunks.map((chunk) => document.createTextNode(chunk)));
  return [...element.childNodes] as Text[];
}

describe("words across adjacent text nodes", () => {
  it.each([
    ["a caret in the word's last piece", 2, 1, "world"],
    ["a caret in its first piece", 1, 4, "world"],
    ["a caret at a node's start", 1, 0, "hello"],
    ["a word inside one node", 1, 1, "hello"],
  ])("%s finds the whole word", (_name, nodeIndex, offset, word) => {
    const nodes = paragraph("hel", "lo wo", "rld!");
    const { run, offset: at } = runAround(nodes[nodeIndex]!, offset);
    const found = wordAround(run.text, at)!;
    const start = pointInRun(run, found.from, "start");
    const end = pointInRun(run, found.to, "end");
    const range = document.createRange();
    range.setStart(start.node, start.offset);
    range.setEnd(end.node, end.offset);
    expect(range.toString()).toBe(word);
  });

  it("a word starting right after a node boundary starts in the next node, and ends before the next boundary", () => {
    const nodes = paragraph("one ", "two", " three");
    const { run } = runAround(nodes[0]!, 0);
    expect(pointInRun(run, 4, "start")).toEqual({ node: nodes[1], offset: 0 });
    expect(pointInRun(run, 7, "end")).toEqual({ node: nodes[1], offset: 3 });
  });
});
