/** The host's file and folder dialogs. */
import { CODE_EXTENSIONS, findCodeLanguage } from "../../editor/codeLanguages";
import { invoke } from "./transport";

export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

const MARKDOWN: FileFilter = {
  name: "Markdown",
  extensions: ["md", "markdown", "mdown", "mkd"],
};
const TEXT: FileFilter = { name: "Text", extensions: ["txt"] };
const HTML: FileFilter = { name: "HTML document", extensions: ["html", "htm"] };
const PDF_DOCUMENT: FileFilter = { name: "PDF document", extensions: ["pdf"] };
const WORD: FileFilter = { name: "Word document", extensions: ["docx"] };
const RTF: FileFilter = { name: "Rich Text Format", extensions: ["rtf"] };
const ALL_FILES: FileFilter = { name: "All Files", extensions: ["*"] };
const CANVAS: FileFilter = {
  name: "Quillory canvas (PDF)",
  extensions: ["pdf"],
};
const SOURCE_CODE: FileFilter = {
  name: "Source code",
  extensions: CODE_EXTENSIONS,
};
const IMAGES: FileFilter = {
  name: "Images",
  extensions: ["png", "jpg", "jpeg", "gif", "webp", "bmp", "svg", "avif"],
};

/** The filters a document export can be saved under, searched in this order. */
const EXPORT_FILTERS: readonly FileFilter[] = [
  MARKDOWN,
  TEXT,
  HTML,
  PDF_DOCUMENT,
  WORD,
  RTF,
];

interface OpenOptions {
  readonly multiple: boolean;
  readonly directory: boolean;
  readonly filters: readonly FileFilter[];
}

function openDialog(options: OpenOptions): Promise<string[] | null> {
  return invoke("dialog_open", options);
}

async function openOne(
  options: Omit<OpenOptions, "multiple">,
): Promise<string | null> {
  const paths = await openDialog({ ...options, multiple: false });
  return paths?.[0] ?? null;
}

function saveDialog(
  defaultPath: string | undefined,
  filters: readonly FileFilter[],
): Promise<string | null> {
  return invoke("dialog_save", { defaultPath, filters });
}

export function openFileDialog(): Promise<string[] | null> {
  return openDialog({
    multiple: true,
    directory: false,
    filters: [
      ALL_FILES,
      MARKDOWN,
      TEXT,
      SOURCE_CODE,
      CANVAS,
      HTML,
      PDF_DOCUMENT,
      WORD,
      RTF,
    ],
  });
}

export function openPdfDialog(): Promise<string[] | null> {
  return openDialog({ multiple: true, directory: false, filters: [CANVAS] });
}

export function openImageFileDialog(): Promise<string | null> {
  return openOne({ directory: false, filters: [IMAGES] });
}

export function openLinkTargetDialog(): Promise<string | null> {
  return openOne({
    directory: false,
    filters: [
      {
        name: "Markdown and text",
        extensions: [...MARKDOWN.extensions, "txt"],
      },
    ],
  });
}

export function openFolderDialog(): Promise<string | null> {
  return openOne({ directory: true, filters: [] });
}

export function saveFileDialog(
  defaultPath?: string,
  format: string = "md",
): Promise<string | null> {
  const filters =
    format === "txt" ? [TEXT, MARKDOWN, HTML] : [MARKDOWN, TEXT, HTML];
  return saveDialog(defaultPath, filters);
}

export function saveCanvasDialog(defaultPath?: string): Promise<string | null> {
  return saveDialog(defaultPath, [CANVAS]);
}

export function savePdfDialog(defaultPath?: string): Promise<string | null> {
  return saveDialog(defaultPath, [{ name: "PDF", extensions: ["pdf"] }]);
}

export function saveHtmlFileDialog(
  defaultPath?: string,
): Promise<string | null> {
  return saveDialog(defaultPath, [HTML]);
}

/** Save dialog for an export to `ext`: its document filter, or none. */
export function saveExportDialog(
  defaultPath: string,
  ext: string,
): Promise<string | null> {
  const wanted = ext.toLowerCase();
  const filter = EXPORT_FILTERS.find((f) => f.extensions.includes(wanted));
  return saveDialog(defaultPath, filter ? [filter] : []);
}

/** Save dialog for a code file of language `lang` (an id of the code-language table). */
export function saveCodeFileDialog(
  defaultPath: string,
  lang: string,
): Promise<string | null> {
  const language = findCodeLanguage(lang);
  const filter: FileFilter = language
    ? { name: `${language.label} file`, extensions: language.extensions }
    : { name: "Source file", extensions: CODE_EXTENSIONS };
  return saveDialog(defaultPath, [filter]);
}
