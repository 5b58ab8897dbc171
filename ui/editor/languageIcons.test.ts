import { describe, expect, it } from "vitest";
import { languageOfName } from "../shell/documents/fileNames";
import { languageIconName } from "./languageIcons";

describe("languages by name", () => {
  it.each([
    ["main.h", "cpp"],
    ["DATA.JSON", "json"],
    ["game.luau", "luau"],
    ["app.tsx", "typescript"],
    ["notes.md", undefined],
    ["Makefile", undefined],
  ])("the file %s is %s", (name, language) => {
    expect(languageOfName(name)).toBe(language);
  });

  it.each([
    ["c++", "cpp"],
    ["yml", "yaml"],
    ["h", "c"],
    ["Python", "python"],
    ["PY", "python"],
    ["tsx", "react"],
    ["f#", "fsharp"],
    ["brainfuck", "code"],
    ["", "code"],
    ["constructor", "code"],
  ])("the icon of %j is %s", (name, icon) => {
    expect(languageIconName(name)).toBe(icon);
  });
});
