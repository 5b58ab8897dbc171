import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { lineTargetPosition, parseLineTarget } from "./lineTarget";

// Lines start at 0, 4, 10 and 11; the second line is "abcde".
const doc = Text.of(["one", "abcde", "", "last"]);

describe("go-to-line answers", () => {
  it.each([
    ["2", 4],
    [" 12 ", 11],
    ["0", 0],
    ["99999", 11],
    ["2:3", 6],
    ["2:1", 4],
    ["2:0", 4],
    ["1:0", 0],
    ["2:99", 9],
    ["3:5", 10],
    ["007:002", 12],
  ])("%j goes to %i", (input, position) => {
    const target = parseLineTarget(input);
    expect(target).not.toBeNull();
    expect(lineTargetPosition(doc, target!)).toBe(position);
  });

  it.each([
    "",
    "   ",
    "a",
    "3:",
    ":3",
    "3:4:5",
    "-1",
    "+2",
    "1.5",
    "1 : 2",
    "٣",
  ])("%j is refused", (input) => {
    expect(parseLineTarget(input)).toBeNull();
  });
});
