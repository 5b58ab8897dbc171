/**
 * The menus bar's menu trees for each kind of active tab, built from the few
 * fields they depend on (never from a tab's text). Items whose feature this
 * build does not have are present and disabled.
 */
import type { ReactNode } from "react";
import type { MenuItem } from "../../controls/menuItems";
import { CODE_LANGUAGES } from "../../editor/codeLanguages";
import type { DocFormat } from "../documents/tabRecord";
import { extensionOf, languageOfName } from "../documents/fileNames";
import { baseName } from "../host/paths";
import type { UiFlags } from "../store";
import { FileKindIcon } from "../TabIcon";
import { LanguageIcon } from "./LanguageIcon";
import * as code from "../../editor/codeCommands";
import { openFind } from "../find/findOpening";
import { resetZoom } from "../workspace/zoom";
import * as act from "./menuActions";

export type MenuKind = "text" | "code" | "canvas" | "pdfbuild";

export type MenuTitle =
  "File" | "Edit" | "Paragraph" | "Format" | "Code" | "View" | "Help";

export const MENU_TITLES: Readonly<Record<MenuKind, readonly MenuTitle[]>> = {
  text: ["File", "Edit", "Paragraph", "Format", "View", "Help"],
  code: ["File", "Edit", "Code", "View", "Help"],
  canvas: ["File", "Edit", "View", "Help"],
  pdfbuild: ["File", "Edit", "Help"],
};

/** What the menus show depends on these, and on nothing else. */
export interface MenuContext {
  readonly tabId: string | null;
  readonly format: DocFormat | null;
  readonly lang: string | undefined;
  readonly sourceMode: boolean;
  /** Text is selected in the active editor. */
  readonly hasSel: boolean;
  /** The caret's line is plain body text. */
  readonly bodyLine: boolean;
  readonly recentFiles: readonly string[];
  readonly ui: UiFlags;
  readonly codeWrap: boolean;
}

export function menuKind(format: DocFormat | null): MenuKind {
  if (format === "code" || format === "canvas" || format === "pdfbuild")
    return format;
  return "text";
}

const SEP: MenuItem = { sep: true };

const EXPORT_FORMATS: ReadonlyArray<readonly [string, string]> = [
  ["PDF (.pdf)", "pdf"],
  ["Word document (.docx)", "docx"],
  ["HTML (.html)", "html"],
  ["Rich Text Format (.rtf)", "rtf"],
  ["Plain text (.txt)", "txt"],
];

/** An item whose feature this build lacks: shown, disabled, never run. */
function unavailable(label: string, shortcut?: string): MenuItem {
  return {
    label,
    ...(shortcut !== undefined && { shortcut }),
    disabled: true,
    action: () => console.error(`${label} is not available in this build`),
  };
}

/** By type: canvas for PDFs, the language's own for code, Markdown, else text. */
function recentIcon(path: string): ReactNode {
  const name = baseName(path) || path;
  const extension = extensionOf(name);
  if (extension === "pdf") return <FileKindIcon kind="canvas" />;
  const language = languageOfName(name);
  if (language !== undefined) return <LanguageIcon name={language} />;
  const markdown = ["md", "markdown", "mdown", "mkd"].includes(extension);
  return <FileKindIcon kind={markdown ? "markdown" : "text"} />;
}

function openRecentMenu(recentFiles: readonly string[]): MenuItem {
  const items: MenuItem[] =
    recentFiles.length === 0
      ? [{ label: "No recent files", disabled: true }]
      : [
          ...recentFiles.map((path) => ({
            label: baseName(path) || path,
            icon: recentIcon(path),
            action: () => act.openRecent(path),
          })),
          SEP,
          { label: "Clear Recent Files", action: act.clearRecent },
        ];
  return { label: "Open Recent", items };
}

function fileMenu(ctx: MenuContext, kind: MenuKind): MenuItem[] {
  const noTab = ctx.tabId === null;
  const documents = kind === "text";
  return [
    { label: "New", shortcut: "Ctrl+N", action: act.newDefaultTab },
    { label: "New Window", shortcut: "Ctrl+Shift+N", action: act.newWindow },
    SEP,
    { label: "New PDF Build…", action: act.newPdfBuild },
    { label: "Open…", shortcut: "Ctrl+O", action: act.openFromDialog },
    { label: "Open Folder…", action: act.openFolder },
    openRecentMenu(ctx.recentFiles),
    SEP,
    ...(kind === "pdfbuild"
      ? []
      : [
          { label: "Save", shortcut: "Ctrl+S", action: act.saveActive },
          {
            label: "Save As…",
            shortcut: "Ctrl+Shift+S",
            action: act.saveActiveAs,
            disabled: noTab,
          },
        ]),
    SEP,
    ...(documents
      ? [
          {
            label: "Export As",
            disabled: noTab,
            items: EXPORT_FORMATS.map(([label, extension]) => ({
              label,
              action: () => act.exportAs(extension),
              disabled: noTab,
            })),
          },
          {
            label: "Print…",
            shortcut: "Alt+Shift+P",
            action: act.printActive,
            disabled: noTab,
          },
        ]
      : []),
    SEP,
    { label: "Settings", shortcut: "Ctrl+,", action: act.openSettingsPage },
    {
      label: "Close",
      shortcut: "Ctrl+W",
      action: act.closeActive,
      disabled: noTab,
    },
  ];
}

function editMenu(ctx: MenuContext, kind: MenuKind): MenuItem[] {
  const noTab = ctx.tabId === null;
  const noSel = !ctx.hasSel;
  if (kind === "canvas")
    return [
      {
        label: "Undo",
        shortcut: "Ctrl+Z",
        action: act.inkUndo,
        disabled: noTab,
      },
      {
        label: "Redo",
        shortcut: "Ctrl+Y",
        action: act.inkRedo,
        disabled: noTab,
      },
    ];
  if (kind === "pdfbuild")
    return [unavailable("Undo", "Ctrl+Z"), unavailable("Redo", "Ctrl+Y")];
  const text = kind === "text";
  const editor = (
    label: string,
    shortcut: string,
    run: () => void,
    off: boolean,
  ): MenuItem => {
    const key = shortcut || undefined;
    return { label, ...(key && { shortcut: key }), action: run, disabled: off };
  };
  return [
    editor("Undo", "Ctrl+Z", act.editorCommand("undo"), noTab),
    editor("Redo", "Ctrl+Y", act.editorCommand("redo"), noTab),
    SEP,
    editor("Cut", "Ctrl+X", act.cutSelection, noSel),
    editor("Copy", "Ctrl+C", act.copySelection, noSel),
    editor("Paste", "Ctrl+V", act.pasteText, noTab),
    SEP,
    ...(text
      ? [
          editor("Copy as Plain Text", "", act.copyPlain, noSel),
          editor("Copy as Markdown", "Ctrl+Shift+C", act.copyMarkdown, noSel),
          editor("Copy as HTML", "", act.copyHtml, noSel),
          editor("Paste as Plain Text", "Ctrl+Shift+V", act.pastePlain, noTab),
        ]
      : []),
    SEP,
    editor("Delete", "", act.editorCommand("deleteSelection"), noSel),
    SEP,
    editor("Select All", "Ctrl+A", act.editorCommand("selectAll"), noTab),
    SEP,
    {
      label: "Find and Replace",
      items: [
        {
          label: "Find / Replace…",
          shortcut: "Ctrl+F",
          action: () => openFind(false),
          disabled: noTab,
        },
      ],
    },
  ];
}

const HEADING_NAMES = [
  "Title",
  "Subtitle",
  "Heading",
  "Subheading",
  "Section",
  "Subsection",
] as const;

const CHART_KINDS = [
  ["Flowchart", "flowchart"],
  ["Sequence", "sequence"],
  ["Class", "class"],
  ["State", "state"],
  ["Gantt", "gantt"],
  ["Pie", "pie"],
] as const;

function paragraphMenu(ctx: MenuContext): MenuItem[] {
  const off = ctx.tabId === null;
  const run = (
    label: string,
    shortcut: string,
    name: Parameters<typeof act.editorCommand>[0],
  ) => ({
    label,
    ...(shortcut && { shortcut }),
    action: act.editorCommand(name),
    disabled: off,
  });
  return [
    {
      label: "Heading",
      disabled: off,
      items: HEADING_NAMES.map((label, index) => ({
        label,
        shortcut: `Ctrl+${index + 1}`,
        action: () => act.heading(index + 1),
        disabled: off,
      })),
    },
    { ...run("Body", "Ctrl+0", "paragraph"), checked: ctx.bodyLine },
    SEP,
    run("Increase Heading Level", "Ctrl+Alt+=", "increaseHeading"),
    run("Decrease Heading Level", "Ctrl+Alt+-", "decreaseHeading"),
    SEP,
    {
      label: "Table",
      shortcut: "Ctrl+Shift+T",
      action: act.insertTable,
      disabled: off,
    },
    run("Code Fences", "Ctrl+Shift+K", "codeBlock"),
    run("Math Block", "Ctrl+Shift+M", "mathBlock"),
    SEP,
    run("Quote", "Ctrl+Shift+Q", "blockquote"),
    SEP,
    run("Ordered List", "Ctrl+Shift+[", "orderedList"),
    run("Bullets", "Ctrl+Shift+]", "bulletList"),
    run("Task List", "Ctrl+Shift+X", "taskList"),
    SEP,
    run("Insert Paragraph Before", "Ctrl+Shift+Enter", "paragraphBefore"),
    run("Insert Paragraph After", "Ctrl+Enter", "paragraphAfter"),
    SEP,
    {
      label: "Chart",
      disabled: off,
      items: CHART_KINDS.map(([label, chart]) => ({
        label,
        action: () => act.chart(chart),
        disabled: off,
      })),
    },
    SEP,
    run("Footnotes", "", "footnote"),
    run("Horizontal Line", "", "hr"),
    run("YAML Front Matter", "", "frontMatter"),
  ];
}

function formatMenu(ctx: MenuContext): MenuItem[] {
  const off = ctx.tabId === null;
  const run = (label: string, shortcut: string, action: () => void) => ({
    label,
    ...(shortcut && { shortcut }),
    action,
    disabled: off,
  });
  const cmd = act.editorCommand;
  return [
    run("Bold", "Ctrl+B", cmd("bold")),
    run("Italic", "Ctrl+I", cmd("italic")),
    run("Underline", "Ctrl+U", cmd("underline")),
    run("Inline Code", "Ctrl+Shift+`", cmd("inlineCode")),
    run("Inline Math", "", cmd("inlineMath")),
    SEP,
    run("Strikethrough", "Alt+Shift+5", cmd("strike")),
    run("Highlight", "", cmd("highlight")),
    SEP,
    run("Hyperlink…", "Ctrl+K", act.hyperlink),
    run("Image…", "Ctrl+Shift+I", act.insertImage),
    SEP,
    run("Clear Format", "Ctrl+\\", cmd("clearFormat")),
  ];
}

function viewMenu(ctx: MenuContext, kind: MenuKind): MenuItem[] {
  const sideBar: MenuItem = {
    label: "Side Bar",
    shortcut: "Ctrl+Shift+L",
    checked: ctx.ui.sidebarOpen,
    action: () => act.toggleFlag("sidebarOpen"),
  };
  const statusBar: MenuItem = {
    label: "Status Bar",
    checked: ctx.ui.statusBarOn,
    action: () => act.toggleFlag("statusBarOn"),
  };
  if (kind === "canvas") return [sideBar, statusBar];
  return [
    sideBar,
    ...(kind === "text"
      ? [
          {
            label: "Source Code Mode",
            shortcut: "Ctrl+Shift+/",
            checked: ctx.sourceMode,
            action: act.toggleSourceMode,
            disabled: ctx.tabId === null,
          },
        ]
      : []),
    {
      label: "Focus Mode",
      shortcut: "F8",
      checked: ctx.ui.focusMode,
      action: () => act.toggleFlag("focusMode"),
    },
    {
      label: "Typewriter Mode",
      shortcut: "F9",
      checked: ctx.ui.typewriterMode,
      action: () => act.toggleFlag("typewriterMode"),
    },
    SEP,
    // Ctrl+0 is Paragraph > Body, so the document zoom resets from here and from the status bar.
    { label: "Reset Zoom", action: resetZoom, disabled: ctx.tabId === null },
    SEP,
    statusBar,
  ];
}

function codeMenu(ctx: MenuContext): MenuItem[] {
  return [
    {
      label: "Language",
      items: CODE_LANGUAGES.map((language) => ({
        label: language.label,
        checked: language.id === ctx.lang,
        action: () => act.setLanguage(language.id),
      })),
    },
    SEP,
    {
      label: "Toggle Line Comment",
      shortcut: "Ctrl+/",
      action: code.toggleComment,
    },
    { label: "Indent", shortcut: "Tab", action: code.indent },
    { label: "Outdent", shortcut: "Shift+Tab", action: code.outdent },
    SEP,
    { label: "Find…", shortcut: "Ctrl+F", action: () => openFind(false) },
    { label: "Replace…", shortcut: "Ctrl+H", action: () => openFind(true) },
    { label: "Go to Line…", shortcut: "Ctrl+G", action: code.gotoLine },
    SEP,
    {
      label: "Word Wrap",
      shortcut: "Alt+Z",
      action: code.toggleWrap,
      checked: ctx.codeWrap,
    },
    { label: "Trim Trailing Whitespace", action: code.trimWhitespace },
    SEP,
    { label: "Fold All", shortcut: "Ctrl+Alt+[", action: code.foldAll },
    { label: "Unfold All", shortcut: "Ctrl+Alt+]", action: code.unfoldAll },
  ];
}

function helpMenu(): MenuItem[] {
  return [
    unavailable("What's New"),
    { label: "About Quillory", action: act.openAbout },
  ];
}

/** The items of one menu, with the default keys; separators not yet cleaned. */
export function buildMenu(title: MenuTitle, ctx: MenuContext): MenuItem[] {
  const kind = menuKind(ctx.format);
  switch (title) {
    case "File":
      return fileMenu(ctx, kind);
    case "Edit":
      return editMenu(ctx, kind);
    case "Paragraph":
      return paragraphMenu(ctx);
    case "Format":
      return formatMenu(ctx);
    case "Code":
      return codeMenu(ctx);
    case "View":
      return viewMenu(ctx, kind);
    case "Help":
      return helpMenu();
  }
}
