import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { blockBody, closedBlockAt, parseFenceOpening } from "./codeFences";

const doc = (text: string) => Text.of(text.split("\n"));

describe("fenced blocks", () => {
  it.each([
    ["```js\na\n```", { info: "js", body: "a" }],
    ["~~~~ py  \na\n\nb\n~~~~~", { info: "py", body: "a\n\nb" }],
    ["   ```\nx\n  ```  ", { info: "", body: "x" }],
    ["```\n```", { info: "", body: "" }],
    ["````\na\n```", null],
    ["```\na\n~~~", null],
    ["    ```\na\n```", null],
    ["```a`b\nx\n```", null],
    ["```", null],
  ])("%j", (text, expected) => {
    const lines = doc(text);
    const block = closedBlockAt(lines, 0, lines.length);
    expect(
      block && { info: block.info, body: blockBody(lines, block) },
    ).toEqual(expected);
  });

  it("reads the fence character and length of an opening line", () => {
    expect(parseFenceOpening("~~~~ mermaid")).toEqual({
      char: "~",
      length: 4,
      info: "mermaid",
    });
    expect(parseFenceOpening("``")).toBeNull();
  });
});
