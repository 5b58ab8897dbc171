/**
 * File > Export As: asks where to write the active note in a format and
 * writes it there, leaving the tab as it was. A failure is shown, never
 * swallowed.
 */
import { showError } from "../controls/messages";
import { extensionOf } from "../shell/documents/fileNames";
import { revealPath, saveExportDialog } from "../shell/host/bridge";
import { useDocumentStore } from "../shell/store";
import { titleStem, writeExport } from "./writeExport";

export const EXPORT_FAILED_TITLE = "Could not export";

/** The file name proposed for exporting a tab titled `title` to `extension`. */
export function exportFileName(title: string, extension: string): string {
  return `${titleStem(title)}.${extension}`;
}

export async function exportActiveTab(extension: string): Promise<void> {
  const state = useDocumentStore.getState();
  const tab = state.activeTab();
  const { settings } = state;
  if (!tab) return;
  try {
    const target = await saveExportDialog(
      exportFileName(tab.title, extension),
      extension,
    );
    if (target === null) return;
    await writeExport(tab, target, extensionOf(target), settings);
    if (useDocumentStore.getState().settings.exportOpenFolder)
      await revealPath(target).catch((error: unknown) =>
        console.error("Could not show the exported file", error),
      );
  } catch (error) {
    console.error("Export failed", error);
    await showError(EXPORT_FAILED_TITLE, error);
  }
}
