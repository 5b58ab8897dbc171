/**
 * Keeps document links working in this window: the opener and picker
 * services, the workspace following the active document, the link index
 * following saved texts, and link updates after a rename.
 */
import { useEffect } from "react";
import { setWikilinkHost } from "../../editor/wikilinks/wikilinkHost";
import { closeWikilinkPicker } from "../../editor/wikilinks/wikilinkPicker";
import { folderOf } from "../../editor/wikilinks/wikilinkPaths";
import {
  loadWorkspace,
  onWorkspaceLoaded,
  recheckExistence,
  reloadWorkspace,
  workspace,
} from "../../editor/wikilinks/workspace";
import { onDocumentRenamed } from "../documents/renames";
import { openLinkTargetDialog } from "../host/bridge";
import { useDocumentStore, type DocumentStore } from "../store";
import { pruneIndex, updateIndexEntry } from "./linkIndex";
import { openWikilink } from "./openWikilink";
import { updateLinksAfterRename } from "./renameLinks";

const store = () => useDocumentStore.getState();

function recentDocuments(): string[] {
  const { settings, tabs } = store();
  return [
    ...settings.recentFiles,
    ...tabs.flatMap((tab) => (tab.path === null ? [] : [tab.path])),
  ];
}

function activePath(state: DocumentStore): string | null {
  return state.tabs.find((tab) => tab.id === state.activeId)?.path ?? null;
}

/** Loads the active document's folder when there is no workspace yet, else reads the workspace again. */
function followActiveDocument(path: string | null) {
  if (workspace().folder !== null) void reloadWorkspace();
  else if (path !== null) void loadWorkspace(folderOf(path));
}

/** Saved texts of open notes, so their index entries change only after a save. */
function followSavedTexts(): () => void {
  const seen = new Map<string, string>();
  const check = (state: DocumentStore) => {
    for (const tab of state.tabs) {
      if (tab.path === null || (tab.format !== "md" && tab.format !== "txt"))
        continue;
      const key = `${tab.id}\n${tab.path}`;
      if (seen.get(key) === tab.savedContent) continue;
      seen.set(key, tab.savedContent);
      void updateIndexEntry(tab.path, tab.savedContent).catch((error) =>
        console.warn("Quillory: link index not updated", error),
      );
    }
  };
  check(store());
  return useDocumentStore.subscribe((state, before) => {
    if (state.tabs !== before.tabs) check(state);
  });
}

export function useLinkUpkeep(): void {
  useEffect(() => {
    setWikilinkHost({
      open: (target, docPath) =>
        void openWikilink(target, docPath, (path) =>
          store().openPaths([path], { showFailures: true }),
        ),
      recentDocuments,
      browse: openLinkTargetDialog,
    });
    const stopRename = onDocumentRenamed(
      (from, to) => void updateLinksAfterRename(from, to),
    );
    // Only files whose text changed since their entry was made are indexed again.
    const indexed = new Map<string, string>();
    const stopLoaded = onWorkspaceLoaded((files) => {
      void (async () => {
        for (const file of files) {
          if (indexed.get(file.path) === file.content) continue;
          indexed.set(file.path, file.content);
          await updateIndexEntry(file.path, file.content);
        }
        await pruneIndex();
      })().catch((error) =>
        console.warn("Quillory: link index not updated", error),
      );
    });
    const stopSaved = followSavedTexts();
    followActiveDocument(activePath(store()));
    const stopActive = useDocumentStore.subscribe((state, before) => {
      // Another tab or split pane became active: the picker belongs to the one left.
      if (state.activeId !== before.activeId) closeWikilinkPicker();
      const path = activePath(state);
      if (path !== activePath(before)) followActiveDocument(path);
    });
    const onFocus = () => {
      recheckExistence();
      void reloadWorkspace();
    };
    window.addEventListener("focus", onFocus);
    return () => {
      setWikilinkHost(null);
      stopRename();
      stopLoaded();
      stopSaved();
      stopActive();
      window.removeEventListener("focus", onFocus);
    };
  }, []);
}
