/**
 * Keeps the kept copies in step with the open tabs: the host always knows
 * which sources this window's tabs use, and a second after the tab list
 * settles, sources no tab uses leave memory and, in the main window, the
 * `pdf-sources` folder (the host keeps any another window still uses).
 */
import { useEffect } from "react";
import type { TabRecord } from "../../shell/documents/tabRecord";
import { isMainWindow, listDir, pathExists } from "../../shell/host/bridge";
import { useDocumentStore } from "../../shell/store";
import { removePdfSource, reportPdfSourcesInUse } from "../keptSourceHost";
import { keptCopyName, keptSourcesDir } from "../sources";
import { forgetSourcesAndDocsExcept } from "./sourceDocs";

export const TIDY_DELAY_MS = 1000;

/** A kept copy's name: letters, digits, `_` or `-`, then ".pdf". */
const KEPT_COPY = /(?:^|\/)([A-Za-z0-9_-]+)\.pdf$/;

export function sourceIdsInUse(tabs: readonly TabRecord[]): Set<string> {
  const ids = new Set<string>();
  for (const tab of tabs) {
    const id = tab.canvas?.bg === "pdf" ? tab.canvas.pdf?.id : undefined;
    if (typeof id === "string" && id) ids.add(id);
  }
  return ids;
}

async function tidyKeptCopies(used: ReadonlySet<string>): Promise<void> {
  const dir = await keptSourcesDir();
  if (!(await pathExists(dir))) return;
  const keep = new Set([...used].map((id) => keptCopyName(id)));
  for (const entry of await listDir(dir)) {
    const match = KEPT_COPY.exec(entry.replace(/\\/g, "/"));
    if (match && !keep.has(`${match[1]}.pdf`)) await removePdfSource(entry);
  }
}

let running: Promise<void> = Promise.resolve();

export function useKeptSourceUpkeep(ready: boolean): void {
  useEffect(() => {
    if (!ready) return;
    let reported: string | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const changed = (tabs: readonly TabRecord[]) => {
      const used = sourceIdsInUse(tabs);
      const key = [...used].sort().join(",");
      // Typing replaces the tab list too; only a change of sources matters here.
      if (key === reported) return;
      reported = key;
      reportPdfSourcesInUse([...used]).catch((error: unknown) =>
        console.error("Could not tidy kept PDF copies", error),
      );
      clearTimeout(timer);
      timer = setTimeout(() => {
        forgetSourcesAndDocsExcept(used);
        if (!isMainWindow) return;
        // One tidy at a time: a slow folder never races the next one.
        running = running
          .then(() => tidyKeptCopies(used))
          .catch((error: unknown) =>
            console.error("Could not tidy kept PDF copies", error),
          );
      }, TIDY_DELAY_MS);
    };
    changed(useDocumentStore.getState().tabs);
    const stop = useDocumentStore.subscribe((state, before) => {
      if (state.tabs !== before.tabs) changed(state.tabs);
    });
    return () => {
      stop();
      clearTimeout(timer);
    };
  }, [ready]);
}
