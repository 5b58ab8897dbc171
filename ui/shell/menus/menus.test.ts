import { afterEach, describe, expect, it, vi } from "vitest";
import {
  accessDigits,
  cleanSeparators,
  type MenuItem,
} from "../../controls/menuItems";
import {
  resetCustomKeysForTests,
  type ShortcutCommand,
} from "../../settings/shortcutKeys";
import { commandsOf, shortcutPageCommands, withCurrentKeys } from "./commands";
import {
  buildMenu,
  MENU_TITLES,
  menuKind,
  type MenuContext,
  type MenuTitle,
} from "./menuTrees";
import { matchKey } from "./shortcutMatching";

vi.mock("../host/transport", () => ({
  connection: { mode: "app", label: "main", token: null },
  invoke: vi.fn(async () => null),
  invokeWithPayload: vi.fn(async () => null),
  assetUrl: (path: string) => path,
}));

const CONTEXT: MenuContext = {
  tabId: "t1",
  format: "md",
  lang: undefined,
  sourceMode: false,
  hasSel: false,
  bodyLine: false,
  recentFiles: [],
  ui: {
    ribbonCollapsed: false,
    sidebarOpen: false,
    focusMode: false,
    typewriterMode: false,
    statusBarOn: true,
    settingsOpen: false,
    findOpen: false,
  },
  codeWrap: false,
};

/**
 * One line per row: "-" a separator; "!" marks disabled, "[x]"/"[ ]" a check,
 * "|key" the key shown, ">" a submenu (its rows follow, indented).
 */
function rows(items: readonly MenuItem[], indent = ""): string[] {
  return items.flatMap((item) => {
    if (item.sep) return [`${indent}-`];
    const check =
      item.checked === undefined ? "" : item.checked ? "[x] " : "[ ] ";
    const line = `${indent}${item.disabled ? "!" : ""}${check}${item.label}${
      item.shortcut ? `|${item.shortcut}` : ""
    }${item.items ? ">" : ""}`;
    return item.items ? [line, ...rows(item.items, `${indent}  `)] : [line];
  });
}

function menu(title: MenuTitle, ctx: Partial<MenuContext> = {}): string[] {
  return rows(
    cleanSeparators(
      withCurrentKeys(title, buildMenu(title, { ...CONTEXT, ...ctx })),
    ),
  );
}

afterEach(() => {
  localStorage.clear();
  resetCustomKeysForTests();
});

describe("menus bar", () => {
  it.each([
    ["md", "File Edit Paragraph Format View Help"],
    ["txt", "File Edit Paragraph Format View Help"],
    [null, "File Edit Paragraph Format View Help"],
    ["code", "File Edit Code View Help"],
    ["canvas", "File Edit View Help"],
    ["pdfbuild", "File Edit Help"],
  ] as const)("a %s tab shows %s", (format, titles) => {
    expect(MENU_TITLES[menuKind(format)].join(" ")).toBe(titles);
  });
});

describe("menu trees", () => {
  const EXPORT = [
    "!Export As>",
    "  !PDF (.pdf)",
    "  !Word document (.docx)",
    "  !HTML (.html)",
    "  !Rich Text Format (.rtf)",
    "  !Plain text (.txt)",
    "!Print…|Alt+Shift+P",
  ];
  const FILE_TOP = [
    "New|Ctrl+N",
    "New Window|Ctrl+Shift+N",
    "-",
    "New PDF Build…",
    "Open…|Ctrl+O",
    "Open Folder…",
    "Open Recent>",
    "  !No recent files",
    "-",
  ];
  const FILE_END = ["-", "Settings|Ctrl+,", "Close|Ctrl+W"];

  it.each<[string, MenuTitle, Partial<MenuContext>, string[]]>([
    [
      "File of a Markdown tab",
      "File",
      {},
      [
        ...FILE_TOP,
        "Save|Ctrl+S",
        "Save As…|Ctrl+Shift+S",
        "-",
        ...EXPORT.map((row) => row.replace(/^( *)!/, "$1")),
        ...FILE_END,
      ],
    ],
    [
      // No export in code: one separator where it was, none doubled.
      "File of a code tab",
      "File",
      { format: "code", lang: "python" },
      [...FILE_TOP, "Save|Ctrl+S", "Save As…|Ctrl+Shift+S", ...FILE_END],
    ],
    [
      "File of the PDF builder",
      "File",
      { format: "pdfbuild" },
      [...FILE_TOP.slice(0, -1), ...FILE_END],
    ],
    [
      // Save still calls saveActive, which does nothing without a tab.
      "File without a tab",
      "File",
      { tabId: null, format: null },
      [
        ...FILE_TOP,
        "Save|Ctrl+S",
        "!Save As…|Ctrl+Shift+S",
        "-",
        ...EXPORT,
        "-",
        "Settings|Ctrl+,",
        "!Close|Ctrl+W",
      ],
    ],
    [
      "Edit of a Markdown tab without a selection",
      "Edit",
      {},
      [
        "Undo|Ctrl+Z",
        "Redo|Ctrl+Y",
        "-",
        "!Cut|Ctrl+X",
        "!Copy|Ctrl+C",
        "Paste|Ctrl+V",
        "-",
        "!Copy as Plain Text",
        "!Copy as Markdown|Ctrl+Shift+C",
        "!Copy as HTML",
        "Paste as Plain Text|Ctrl+Shift+V",
        "-",
        "!Delete",
        "-",
        "Select All|Ctrl+A",
        "-",
        "Find and Replace>",
        "  Find / Replace…|Ctrl+F",
      ],
    ],
    [
      "Edit of a canvas",
      "Edit",
      { format: "canvas" },
      ["Undo|Ctrl+Z", "Redo|Ctrl+Y"],
    ],
    [
      "Edit of the PDF builder",
      "Edit",
      { format: "pdfbuild" },
      ["!Undo|Ctrl+Z", "!Redo|Ctrl+Y"],
    ],
    [
      "View of a Markdown tab in source mode with the sidebar open",
      "View",
      { sourceMode: true, ui: { ...CONTEXT.ui, sidebarOpen: true } },
      [
        "[x] Side Bar|Ctrl+Shift+L",
        "[x] Source Code Mode|Ctrl+Shift+/",
        "[ ] Focus Mode|F8",
        "[ ] Typewriter Mode|F9",
        "-",
        "Reset Zoom",
        "-",
        "[x] Status Bar",
      ],
    ],
    [
      "View of a canvas",
      "View",
      { format: "canvas" },
      ["[ ] Side Bar|Ctrl+Shift+L", "[x] Status Bar"],
    ],
    [
      "Format of a Markdown tab",
      "Format",
      {},
      [
        "Bold|Ctrl+B",
        "Italic|Ctrl+I",
        "Underline|Ctrl+U",
        "Inline Code|Ctrl+Shift+`",
        "Inline Math",
        "-",
        "Strikethrough|Alt+Shift+5",
        "Highlight",
        "-",
        "Hyperlink…|Ctrl+K",
        "Image…|Ctrl+Shift+I",
        "-",
        "Clear Format|Ctrl+\\",
      ],
    ],
    ["Help", "Help", {}, ["!What's New", "About Quillory"]],
  ])("%s", (_name, title, ctx, expected) => {
    expect(menu(title, ctx)).toEqual(expected);
  });

  it("Paragraph: headings with their keys, Body checked on a plain line, all off without a tab", () => {
    const rowsOf = menu("Paragraph", { bodyLine: true });
    expect(rowsOf.slice(0, 9)).toEqual([
      "Heading>",
      "  Title|Ctrl+1",
      "  Subtitle|Ctrl+2",
      "  Heading|Ctrl+3",
      "  Subheading|Ctrl+4",
      "  Section|Ctrl+5",
      "  Subsection|Ctrl+6",
      "[x] Body|Ctrl+0",
      "-",
    ]);
    expect(rowsOf).toContain("Insert Paragraph After|Ctrl+Enter");
    expect(rowsOf.slice(-3)).toEqual([
      "Footnotes",
      "Horizontal Line",
      "YAML Front Matter",
    ]);
    const off = menu("Paragraph", { tabId: null, format: null });
    expect(off.filter((row) => /^ *[^!\s-]/.test(row))).toEqual([]);
  });

  it("Code: the language list checks the tab's language", () => {
    const rowsOf = menu("Code", { format: "code", lang: "python" });
    expect(rowsOf).toContain("  [x] Python");
    expect(rowsOf).toContain("  [ ] Java");
    expect(rowsOf).toContain("Fold All|Ctrl+Alt+[");
  });

  it("Open Recent: ten files, a separator and Clear Recent Files; labels are file names", () => {
    const recentFiles = Array.from({ length: 10 }, (_, i) =>
      i === 9 ? "/notes/drawing.pdf" : `/notes/n${i}.md`,
    );
    const file = buildMenu("File", { ...CONTEXT, recentFiles });
    const recent = file.find((item) => item.label === "Open Recent")?.items;
    expect(rows(recent ?? [])).toEqual([
      ...recentFiles.slice(0, 9).map((_, i) => `n${i}.md`),
      "drawing.pdf",
      "-",
      "Clear Recent Files",
    ]);
    expect(recent?.slice(0, 10).every((item) => item.icon)).toBe(true);
  });

  it("shows the user's key, or none when the user cleared it", () => {
    localStorage.setItem(
      "qy.shortcuts.v1",
      JSON.stringify({ "Format / Bold": "Ctrl+J", "File / Save": "" }),
    );
    resetCustomKeysForTests();
    expect(menu("Format")[0]).toBe("Bold|Ctrl+J");
    expect(menu("File")).toContain("Save");
    expect(menu("File")).toContain("Save As…|Ctrl+Shift+S");
  });
});

describe("pop-up menu rules", () => {
  const S: MenuItem = { sep: true };
  const a: MenuItem = { label: "a" };
  const b: MenuItem = { label: "b" };
  it.each<[string, MenuItem[], string[]]>([
    ["leading and trailing", [S, a, S], ["a"]],
    ["doubled", [a, S, S, b], ["a", "-", "b"]],
    ["only separators", [S, S], []],
    [
      "inside a submenu",
      [{ label: "m", items: [S, a, S, S, b, S] }],
      ["m>", "  a", "  -", "  b"],
    ],
  ])("separators %s are dropped", (_name, items, expected) => {
    expect(rows(cleanSeparators(items))).toEqual(expected);
  });

  it("numbers enabled items 1 to 9 then 0, skipping disabled ones", () => {
    const items: MenuItem[] = Array.from({ length: 12 }, (_, i) => ({
      label: String(i),
      disabled: i === 1,
    }));
    items.splice(3, 0, S);
    expect(accessDigits(items)).toEqual([
      "1",
      null,
      "2",
      null,
      "3",
      "4",
      "5",
      "6",
      "7",
      "8",
      "9",
      "0",
      null,
    ]);
  });
});

describe("command list", () => {
  const page = shortcutPageCommands(CONTEXT);
  const ids = page.map((entry) => entry.id);

  it("merges the Markdown, code and canvas menus by id, with the tab commands", () => {
    expect(new Set(ids).size).toBe(ids.length);
    const keyOf = (id: string) =>
      page.find((entry) => entry.id === id)?.defaultKey;
    expect(keyOf("File / New Window")).toBe("Ctrl+Shift+N");
    expect(keyOf("Paragraph / Heading / Title")).toBe("Ctrl+1");
    expect(keyOf("Format / Strikethrough")).toBe("Alt+Shift+5");
    expect(keyOf("Code / Fold All")).toBe("Ctrl+Alt+[");
    expect(keyOf("File / Save As")).toBe("Ctrl+Shift+S");
    expect(keyOf("Format / Hyperlink")).toBe("Ctrl+K");
    expect(keyOf("File / New Tab Menu")).toBe("Ctrl+T");
    expect(keyOf("View / Next Tab")).toBe("Ctrl+Tab");
    expect(keyOf("View / Previous Tab")).toBe("Ctrl+Shift+Tab");
    expect(ids.indexOf("File / Clear Recent Files")).toBe(
      ids.indexOf("File / Save") - 1,
    );
    expect(ids).toContain("Code / Language / JavaScript");
    expect(ids).not.toContain("File / Open Recent / No recent files");
  });

  it("skips separators, submenu titles and recent files", () => {
    const file = buildMenu("File", { ...CONTEXT, recentFiles: ["/a.md"] });
    const fileIds = commandsOf("File", file).map((entry) => entry.id);
    expect(fileIds).toContain("File / Open Recent / a.md");
    expect(ids).not.toContain("File / Open Recent / a.md");
    expect(ids).not.toContain("File / Export As");
    expect(ids).toContain("File / Export As / PDF (.pdf)");
  });
});

describe("key matching", () => {
  const run = vi.fn();
  const commands: ShortcutCommand[] = [
    ["Format / Bold", "Ctrl+B"],
    ["File / Save", "Ctrl+S"],
    ["File / Open", "Ctrl+O"],
    ["Code / Fold All", "Ctrl+Alt+["],
  ].map(([id = "", defaultKey = ""]) => ({
    id,
    label: id,
    path: id,
    defaultKey,
    action: run,
    disabled: false,
  }));
  const custom = {
    "Format / Bold": "Ctrl+J",
    "File / Save": "",
    "Code / Fold All": "Ctrl+Alt+[",
  };

  it.each([
    ["a custom key runs its command", "Ctrl+J", "run Format / Bold"],
    ["lower case matches too", "Ctrl+j", "run Format / Bold"],
    ["a reassigned default is swallowed", "Ctrl+B", "swallow"],
    ["a cleared default is swallowed", "Ctrl+S", "swallow"],
    [
      "a custom key equal to the default still runs",
      "Ctrl+Alt+[",
      "run Code / Fold All",
    ],
    ["an untouched default passes on", "Ctrl+O", "pass"],
    ["modifiers alone pass on", "Ctrl+Shift", "pass"],
    ["other keys pass on", "Ctrl+Q", "pass"],
  ])("%s", (_name, text, expected) => {
    const match = matchKey(text, commands, custom);
    expect(
      match === null
        ? "pass"
        : match.kind === "run"
          ? `run ${match.command.id}`
          : "swallow",
    ).toBe(expected);
  });
});
