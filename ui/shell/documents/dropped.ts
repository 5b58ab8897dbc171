/** Files dropped on the window go to the active document's kind of target. */
import { baseName } from "../host/paths";
import { isDroppableDocument } from "./fileNames";
import type { TabRecord } from "./tabRecord";

export interface DropStore {
  activeTab(): TabRecord | undefined;
  openPaths(paths: readonly string[]): Promise<void>;
}

export async function openDroppedFiles(
  store: DropStore,
  paths: readonly string[],
): Promise<void> {
  const format = store.activeTab()?.format;
  if (format === "pdfbuild" || format === "canvas") {
    console.error(
      "Failed to open",
      paths.join(", "),
      "Dropping files on this document is not available yet",
    );
    return;
  }
  const documents = paths.filter(
    (path) => typeof path === "string" && isDroppableDocument(baseName(path)),
  );
  if (documents.length > 0) await store.openPaths(documents);
}
