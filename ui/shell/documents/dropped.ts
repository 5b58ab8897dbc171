/** Files dropped on the window go to the active document's kind of target. */
import { showError } from "../../controls/messages";
import { baseName } from "../host/paths";
import { isDroppableDocument } from "./fileNames";
import type { OpenOptions } from "./opening";
import type { TabRecord } from "./tabRecord";

export interface DropStore {
  activeTab(): TabRecord | undefined;
  openPaths(paths: readonly string[], options?: OpenOptions): Promise<void>;
}

const NOT_YET = "Dropping files on this document is not available yet";

/** The user dropped these files, so each one that cannot open says why. */
export async function openDroppedFiles(
  store: DropStore,
  paths: readonly string[],
): Promise<void> {
  const format = store.activeTab()?.format;
  if (format === "pdfbuild" || format === "canvas") {
    console.error("Failed to open", paths.join(", "), NOT_YET);
    void showError("Could not open", NOT_YET);
    return;
  }
  const documents = paths.filter(
    (path) => typeof path === "string" && isDroppableDocument(baseName(path)),
  );
  if (documents.length > 0)
    await store.openPaths(documents, { showFailures: true });
}
