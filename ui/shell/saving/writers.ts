/**
 * Writing a tab's document to a file. Markdown, text and code are written as
 * their text, and a note saved under an export's extension is converted;
 * the canvas PDF has a writer of its own that this build does not carry
 * yet, so it fails plainly instead of writing something else under its name.
 */
import { writeText } from "../host/bridge";
import { CONVERSIONS, writeExport } from "../../export/writeExport";
import type { Settings } from "../../settings/defaults";
import { extensionOf } from "../documents/fileNames";
import type { TabRecord } from "../documents/tabRecord";

export const UNREADABLE_CANVAS_MESSAGE =
  "This canvas could not be read, so it was left as it is on disk instead of being saved over.";

const CANVAS_PDF_UNAVAILABLE = "Saving a canvas as PDF is not available yet";

type WrittenTab = Pick<
  TabRecord,
  "format" | "content" | "inkLoadError" | "path" | "title"
>;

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
    CONVERSIONS.includes(extensionOf(path))
  );
}

/** Writes the tab to a path of the user's choice, as its document or as an export. */
export async function writeDocumentAs(
  tab: WrittenTab,
  path: string,
  settings: Settings,
): Promise<void> {
  if (tab.format === "canvas") throw new Error(CANVAS_PDF_UNAVAILABLE);
  if (isExportTarget(tab, path)) {
    await writeExport(tab, path, extensionOf(path), settings);
    return;
  }
  await writeText(path, tab.content);
}
