/** Files dropped on the window go to the active document's kind of target. */
import { CANVAS_FILES_EVENT } from "../../canvas/droppedPictures";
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

/**
 * The user dropped these files, so each one that cannot open says why.
 * `x`, `y`: the drop point in physical pixels of the window.
 */
export async function openDroppedFiles(
  store: DropStore,
  paths: readonly string[],
  x = 0,
  y = 0,
): Promise<void> {
  const format = store.activeTab()?.format;
  if (format === "canvas") {
    // The active canvas takes the pictures, at the drop point in page pixels.
    const ratio = window.devicePixelRatio || 1;
    window.dispatchEvent(
      new CustomEvent(CANVAS_FILES_EVENT, {
        detail: { paths, x: x / ratio, y: y / ratio },
      }),
    );
    return;
  }
  if (format === "pdfbuild") {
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
