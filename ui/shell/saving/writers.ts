/**
 * Writing a tab's document to a file. Markdown, text and code are written as
 * their text; the canvas PDF and the export conversions have writers of
 * their own that this build does not carry yet, so those fail plainly
 * instead of writing something else under their name.
 */
import { writeText } from "../host/bridge";
import { extensionOf } from "../documents/fileNames";
import type { TabRecord } from "../documents/tabRecord";

export const UNREADABLE_CANVAS_MESSAGE =
  "This canvas could not be read, so it was left as it is on disk instead of being saved over.";

const CANVAS_PDF_UNAVAILABLE = "Saving a canvas as PDF is not available yet";

/** Extensions that Save As turns into a conversion of the Markdown. */
const EXPORT_EXTENSIONS = ["pdf", "html", "htm", "docx", "rtf"];

type WrittenTab = Pick<TabRecord, "format" | "content" | "inkLoadError">;

/** Writes the tab over its own file. */
export async function writeToOwnPath(
  tab: WrittenTab,
  path: string,
): Promise<void> {
  if (tab.format === "canvas") {
    throw new Error(
      tab.inkLoadError ? UNREADABLE_CANVAS_MESSAGE : CANVAS_PDF_UNAVAILABLE,
    );
  }
  await writeText(path, tab.content);
}

/** Whether Save As to `path` is an export that leaves the tab as it was. */
export function isExportTarget(tab: WrittenTab, path: string): boolean {
  return (
    tab.format !== "canvas" &&
    tab.format !== "code" &&
    EXPORT_EXTENSIONS.includes(extensionOf(path))
  );
}

/** Writes the tab to a path of the user's choice, as its document or as an export. */
export async function writeDocumentAs(
  tab: WrittenTab,
  path: string,
): Promise<void> {
  if (tab.format === "canvas") throw new Error(CANVAS_PDF_UNAVAILABLE);
  if (isExportTarget(tab, path)) {
    throw new Error(
      `Export to ${extensionOf(path).toUpperCase()} is not available yet`,
    );
  }
  await writeText(path, tab.content);
}
