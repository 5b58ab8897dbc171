/** What a file's path and name say about the document: sameness, format, untitled names. */
import { CODE_LANGUAGES, findCodeLanguage } from "../../editor/codeLanguages";
import type { DocFormat, TabRecord } from "./tabRecord";

const WINDOWS_STYLE = /^([a-zA-Z]:[\\/]|\\\\)/;

/**
 * Whether two paths name the same file by spelling: drive and UNC paths
 * ignore letter case and separator style; POSIX paths compare exactly.
 */
export function pathsEqual(a: string, b: string): boolean {
  if (!WINDOWS_STYLE.test(a)) return a === b;
  const fold = (path: string) => path.replace(/\\/g, "/").toLowerCase();
  return fold(a) === fold(b);
}

/** The lower-case extension after the last dot of the name, without the dot. */
export function extensionOf(name: string): string {
  const base = name.slice(
    Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1,
  );
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(dot + 1).toLowerCase() : "";
}

export function languageOfName(name: string): string | undefined {
  const ext = extensionOf(name);
  return CODE_LANGUAGES.find((language) => language.extensions.includes(ext))
    ?.id;
}

export interface FormatByName {
  readonly format: Exclude<DocFormat, "canvas" | "pdfbuild">;
  readonly lang?: string;
}

export function formatByName(name: string): FormatByName {
  if (extensionOf(name) === "txt") return { format: "txt" };
  const lang = languageOfName(name);
  return lang ? { format: "code", lang } : { format: "md" };
}

const MARKDOWN_EXTENSIONS = ["md", "markdown", "mdown", "mkd"];

/** Files that a folder opens: Markdown and text. */
export function isNoteFile(name: string): boolean {
  const ext = extensionOf(name);
  return MARKDOWN_EXTENSIONS.includes(ext) || ext === "txt";
}

/** Files that a drop on the document area opens. */
export function isDroppableDocument(name: string): boolean {
  return (
    isNoteFile(name) ||
    extensionOf(name) === "pdf" ||
    languageOfName(name) !== undefined
  );
}

/** The extension ("" or ".py") that an untitled tab of this format gets. */
export function untitledExtension(format: DocFormat, lang?: string): string {
  if (format === "canvas") return ".pdf";
  if (format !== "code" || lang === undefined) return "";
  const first = findCodeLanguage(lang)?.extensions[0];
  return first ? `.${first}` : "";
}

/** The first "Untitled-N" plus extension that no open tab uses as its title. */
export function untitledTitle(
  tabs: readonly TabRecord[],
  extension: string = "",
): string {
  const taken = new Set(tabs.map((tab) => tab.title));
  for (let n = 1; ; n++) {
    const title = `Untitled-${n}${extension}`;
    if (!taken.has(title)) return title;
  }
}
