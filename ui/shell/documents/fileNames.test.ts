import { describe, expect, it } from "vitest";
import { formatByName, isDroppableDocument, pathsEqual } from "./fileNames";

describe("file names", () => {
  it.each([
    ["/home/me/a.md", "/home/me/a.md", true],
    ["/home/me/a.md", "/home/me/A.md", false],
    ["/home/me/a.md", "/home/me//a.md", false],
    ["C:\\Notes\\A.md", "c:/notes/a.md", true],
    ["c:/notes/a.md", "C:\\NOTES\\A.MD", true],
    ["\\\\server\\share\\x.md", "//SERVER/share/x.md", true],
    ["C:\\Notes\\a.md", "C:\\Notes\\b.md", false],
  ])("%s and %s are the same path: %s", (a, b, same) => {
    expect(pathsEqual(a, b)).toBe(same);
  });

  it.each([
    ["notes.md", { format: "md" }],
    ["NOTES.TXT", { format: "txt" }],
    ["script.py", { format: "code", lang: "python" }],
    ["main.RS", { format: "code", lang: "rust" }],
    ["header.hpp", { format: "code", lang: "cpp" }],
    ["letter.rtf", { format: "md" }],
    ["no-extension", { format: "md" }],
    [".txt", { format: "md" }],
  ])("%s opens as %o", (name, expected) => {
    expect(formatByName(name)).toEqual(expected);
  });

  it.each([
    ["a.MARKDOWN", true],
    ["a.txt", true],
    ["a.pdf", true],
    ["a.ts", true],
    ["a.png", false],
    ["a.html", false],
  ])("a dropped %s is a document: %s", (name, expected) => {
    expect(isDroppableDocument(name)).toBe(expected);
  });
});
