import { describe, expect, it } from "vitest";
import { joinPath, parentDir } from "./paths";

describe("joinPath", () => {
  it.each([
    [["/home/me", "notes.md"], "/home/me/notes.md"],
    [["/home/me/", "/img", "a.png"], "/home/me/img/a.png"],
    [["/docs/sub", "../img/./a.png"], "/docs/img/a.png"],
    [["/docs", "../../../a.png"], "/a.png"],
    [["C:\\Users\\me", "img\\a.png"], "C:/Users/me/img/a.png"],
    [["a", "..", "..", "b"], "../b"],
    [["", "a"], "a"],
  ])("%j → %s", (parts, joined) => {
    expect(joinPath(...parts)).toBe(joined);
  });
});

describe("parentDir", () => {
  it.each([
    ["/home/me/notes.md", "/home/me"],
    ["/home/me/folder/", "/home/me"],
    ["/notes.md", "/"],
    ["C:\\docs\\notes.md", "C:\\docs"],
    ["/home//me//a.md", "/home//me"],
    ["notes.md", ""],
  ])("%s → %s", (path, parent) => {
    expect(parentDir(path)).toBe(parent);
  });
});
