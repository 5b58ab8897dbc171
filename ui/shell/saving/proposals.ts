/** The file names that Save As and a language change propose for a tab. */
import { findCodeLanguage } from "../../editor/codeLanguages";
import { baseName } from "../host/paths";
import type { TabRecord } from "../documents/tabRecord";

/** The name wanted for `name` in a language: kept if its extension fits, else given the language's first one. */
export function nameForLanguage(
  name: string,
  extensions: readonly string[],
): string {
  const dot = name.lastIndexOf(".");
  const ext = dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
  if (extensions.includes(ext)) return name;
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return `${stem}.${extensions[0] ?? ext}`;
}

const NOTE_EXTENSION = /\.(md|markdown|mdown|mkd|txt)$/i;

export type SaveDialogKind = "canvas" | "code" | "file";

export interface SaveProposal {
  readonly dialog: SaveDialogKind;
  readonly name: string;
}

/** Which dialog Save As opens for the tab and the file name it proposes there. */
export function saveProposal(
  tab: Pick<TabRecord, "path" | "title" | "format" | "lang">,
): SaveProposal {
  const start = tab.path ? baseName(tab.path) : tab.title;
  if (tab.format === "canvas")
    return { dialog: "canvas", name: `${start.replace(/\.pdf$/i, "")}.pdf` };
  if (tab.format === "code") {
    const language = findCodeLanguage(tab.lang ?? "");
    return {
      dialog: "code",
      name: language ? nameForLanguage(start, language.extensions) : start,
    };
  }
  return {
    dialog: "file",
    name: `${start.replace(NOTE_EXTENSION, "")}.${tab.format}`,
  };
}
