import { beforeEach, describe, expect, it, vi } from "vitest";
import { CODE_EXTENSIONS } from "../../editor/codeLanguages";
import {
  openFileDialog,
  openFolderDialog,
  openImageFileDialog,
  saveCodeFileDialog,
  saveExportDialog,
  saveFileDialog,
} from "./dialogs";

const host = vi.hoisted(() => ({
  connection: { mode: "app", label: "main", token: null },
  invoke:
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >(),
}));
vi.mock("./transport", () => host);

beforeEach(() => {
  host.invoke.mockReset().mockResolvedValue(null);
});

function sentFilters(): string[] {
  const filters = host.invoke.mock.lastCall?.[1]?.filters as { name: string }[];
  return filters.map((filter) => filter.name);
}

describe("file dialogs", () => {
  it("offers the open dialog's filters in order, source code with every code extension", async () => {
    await openFileDialog();
    expect(host.invoke.mock.lastCall?.[1]).toMatchObject({
      multiple: true,
      directory: false,
    });
    expect(sentFilters()).toEqual([
      "All Files",
      "Markdown",
      "Text",
      "Source code",
      "Quillory canvas (PDF)",
      "HTML document",
      "PDF document",
      "Word document",
      "Rich Text Format",
    ]);
    const filters = host.invoke.mock.lastCall?.[1]?.filters as {
      extensions: string[];
    }[];
    expect(filters[3]?.extensions).toEqual(CODE_EXTENSIONS);
  });

  it.each([
    ["a chosen file", ["/a.png"], "/a.png"],
    ["a cancelled dialog", null, null],
  ])("answers one path for %s", async (_name, reply, expected) => {
    host.invoke.mockResolvedValue(reply);
    expect(await openImageFileDialog()).toBe(expected);
    expect(await openFolderDialog()).toBe(expected);
    expect(host.invoke.mock.lastCall?.[1]).toMatchObject({
      multiple: false,
      directory: true,
    });
  });

  it.each([
    ["txt", ["Text", "Markdown", "HTML document"]],
    ["md", ["Markdown", "Text", "HTML document"]],
    [undefined, ["Markdown", "Text", "HTML document"]],
  ])("orders the save filters for format %s", async (format, names) => {
    await saveFileDialog("Untitled-1.md", format);
    expect(sentFilters()).toEqual(names);
  });

  it.each([
    ["pdf", ["PDF document"]],
    ["docx", ["Word document"]],
    ["HTML", ["HTML document"]],
    ["rtf", ["Rich Text Format"]],
    ["txt", ["Text"]],
    ["xyz", []],
  ])("export to %s offers %j", async (ext, names) => {
    await saveExportDialog(`notes.${ext}`, ext);
    expect(sentFilters()).toEqual(names);
  });

  it.each([
    [
      "cpp",
      {
        name: "C++ file",
        extensions: ["cpp", "cc", "cxx", "c", "h", "hh", "hpp", "hxx"],
      },
    ],
    ["csharp", { name: "C# file", extensions: ["cs"] }],
    ["cobol", { name: "Source file", extensions: CODE_EXTENSIONS }],
  ])("a %s file is saved under its own filter", async (lang, filter) => {
    await saveCodeFileDialog("main.x", lang);
    expect(host.invoke).toHaveBeenLastCalledWith("dialog_save", {
      defaultPath: "main.x",
      filters: [filter],
    });
  });
});
