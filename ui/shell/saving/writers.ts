/**
 * Writing a tab's document to a file. Markdown, text and code are written as
 * their text, and a note saved under an export's extension is converted; a
 * canvas is written as a PDF that carries its editable ink.
 */
import { writeBinary, writeText } from "../host/bridge";
import { exportCanvasPdf } from "../../pdf/save/exportCanvasPdf";
import { themeIsDark, systemPrefersDark } from "../workspace/themeToggle";
import { CONVERSIONS, writeExport } from "../../export/writeExport";
import type { Settings } from "../../settings/defaults";
import { extensionOf } from "../documents/fileNames";
import type { TabRecord } from "../documents/tabRecord";

export const UNREADABLE_CANVAS_MESSAGE =
  "This canvas could not be read, so it was left as it is on disk instead of being saved over.";

type WrittenTab = Pick<
  TabRecord,
  "format" | "content" | "inkLoadError" | "path" | "title" | "canvas" | "ink"
>;

/** The canvas as a PDF at `path`; the bytes go to the host as one body. */
async function writeCanvas(
  tab: WrittenTab,
  path: string,
  settings: Pick<Settings, "theme">,
): Promise<void> {
  if (tab.inkLoadError) throw new Error(UNREADABLE_CANVAS_MESSAGE);
  const appDark = themeIsDark(settings.theme, systemPrefersDark());
  await writeBinary(path, await exportCanvasPdf(tab, appDark));
}

/** Writes the tab over its own file. */
export async function writeToOwnPath(
  tab: WrittenTab,
  path: string,
  settings: Pick<Settings, "theme">,
): Promise<void> {
  if (tab.format === "canvas") return writeCanvas(tab, path, settings);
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
  if (tab.format === "canvas") return writeCanvas(tab, path, settings);
  if (isExportTarget(tab, path)) {
    await writeExport(tab, path, extensionOf(path), settings);
    return;
  }
  await writeText(path, tab.content);
}
