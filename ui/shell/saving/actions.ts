/**
 * Save, Save As, autosave and rename of the window's tabs. Every operation
 * of a tab runs on its save queue; every write and rename of a file is
 * preceded by the save guard; the saved state is recorded from the values
 * that were written, and only while the tab keeps its id and path.
 */
import type { Settings } from "../../settings/defaults";
import { findCodeLanguage } from "../../editor/codeLanguages";
import { askConfirm, showError, showMessage } from "../../controls/messages";
import { LockedPdf, MissingPdfSource } from "../../pdf/format";
import {
  PAGES_MISSING_MESSAGE,
  PAGES_MISSING_TITLE,
  withPagesMissing,
} from "../../pdf/save/pagesMissing";
import {
  fileIdentity,
  pathExists,
  relocateUntitledImages,
  renameFile,
  saveCanvasDialog,
  saveCodeFileDialog,
  saveFileDialog,
} from "../host/bridge";
import { baseName, joinPath, parentDir } from "../host/paths";
import { extensionOf, formatByName, pathsEqual } from "../documents/fileNames";
import { sameIdentity } from "../documents/identity";
import { announceRename } from "../documents/renames";
import { isDirty, type TabRecord } from "../documents/tabRecord";
import { holdSessionWrites, saveRecorded } from "../session/afterSave";
import { runSaveGuard } from "./saveGuard";
import { withSaveIndicator } from "./saveIndicator";
import { saveProposal } from "./proposals";
import { createSaveQueue, type SaveQueue } from "./saveQueue";
import { isExportTarget, writeDocumentAs, writeToOwnPath } from "./writers";

export const DUPLICATE_MESSAGE = "That file is already open in another tab.";
export const BAD_NAME_MESSAGE =
  "Enter a valid file name without folders, or a trailing space or period.";
export const RENAME_RACE_MESSAGE =
  "This tab's file changed while renaming. Try again.";

/** The part of the store that saving reads and changes. */
export interface SavingState {
  readonly tabs: readonly TabRecord[];
  readonly ready: boolean;
  readonly settings: Settings;
  readonly savingTabs: Readonly<Record<string, boolean>>;
  readonly savedTabs: Readonly<Record<string, "show" | "hide">>;
  readonly editorEpoch: number;
}

export interface SavingStore {
  get(): SavingState;
  set(patch: Partial<SavingState>): void;
}

export interface SavingActions {
  saveTab(id: string): Promise<void>;
  saveTabAs(id: string): Promise<void>;
  autosaveTabs(): Promise<void>;
  renameTab(id: string, name: string): Promise<void>;
}

const PROBE_HOST = { pathExists, fileIdentity };
const NOTE_TARGET = ["md", "markdown", "mdown", "mkd", "txt"];

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** What a manual save captures: a later press with the same text joins it. */
function saveKey(tab: TabRecord): string {
  return `${tab.inkRev ?? 0}\u0000${tab.content}`;
}

/** Asks before a save replaces a file that another program changed. */
function confirmOverwrite(tab: TabRecord): Promise<boolean> {
  return askConfirm({
    title: "File changed on disk",
    message: `${tab.path ?? tab.title} was changed by another program. Saving replaces it with the text of this tab.`,
    kind: "warning",
    okLabel: "Save Over",
    cancelLabel: "Cancel",
  });
}

/** Shown without waiting for the user: the tab's queue goes on meanwhile. */
function reportFailure(title: string, error: unknown): void {
  void showError(title, error);
}

export function createSavingActions(
  store: SavingStore,
  queue: SaveQueue = createSaveQueue(),
): SavingActions {
  const find = (id: string) => store.get().tabs.find((tab) => tab.id === id);

  /** Changes the tab only while it has the same id and path as when the work began. */
  const updateBound = (
    id: string,
    path: string,
    change: (tab: TabRecord) => TabRecord,
  ) => {
    const tabs = store.get().tabs;
    if (!tabs.some((tab) => tab.id === id && tab.path === path)) return;
    store.set({
      tabs: tabs.map((tab) => (tab.id === id ? change(tab) : tab)),
    });
  };

  const guard = (tab: TabRecord & { readonly path: string }) =>
    runSaveGuard(PROBE_HOST, tab, () =>
      updateBound(tab.id, tab.path, (open) =>
        open.missing === true ? open : { ...open, missing: true },
      ),
    );

  const identityOf = (path: string) => fileIdentity(path).catch(() => null);

  /** Records what was written; `rebind` moves the tab to a new file (Save As). */
  const recordSaved = (
    written: TabRecord,
    path: string,
    identity: string | null,
    rebind?: Partial<TabRecord>,
  ) => {
    const apply = (tab: TabRecord): TabRecord => {
      const { fileIdentity: old, changedOnDisk: _settled, ...rest } = tab;
      const kept = identity ?? (rebind ? undefined : old);
      return {
        ...rest,
        ...rebind,
        savedContent: written.content,
        savedInkRev: written.inkRev,
        missing: false,
        ...(kept !== undefined && { fileIdentity: kept }),
      };
    };
    if (!rebind) updateBound(written.id, path, apply);
    else
      store.set({
        tabs: store
          .get()
          .tabs.map((tab) => (tab.id === written.id ? apply(tab) : tab)),
      });
    saveRecorded();
  };

  /**
   * Guard, write over the tab's own file, record what was written. A file
   * that another program changed is written over only when `overwrite`
   * agrees; resolves false when it did not.
   */
  const saveInPlace = async (
    tab: TabRecord,
    path: string,
    overwrite: (tab: TabRecord) => Promise<boolean>,
  ): Promise<boolean> => {
    await guard({ ...tab, path });
    if (tab.changedOnDisk === true && !(await overwrite(tab))) return false;
    const release = await holdSessionWrites();
    try {
      await writeToOwnPath(tab, path, store.get().settings);
      recordSaved(tab, path, await identityOf(path));
    } finally {
      release();
    }
    return true;
  };

  const heldByOther = async (id: string, target: string) => {
    const identity = await identityOf(target);
    return store
      .get()
      .tabs.some(
        (tab) =>
          tab.id !== id &&
          ((tab.path !== null && pathsEqual(tab.path, target)) ||
            sameIdentity(tab.fileIdentity, identity)),
      );
  };

  const chooseTarget = (tab: TabRecord): Promise<string | null> => {
    const { dialog, name } = saveProposal(tab);
    if (dialog === "canvas") return saveCanvasDialog(name);
    if (dialog === "code") return saveCodeFileDialog(name, tab.lang ?? "");
    return saveFileDialog(name, tab.format);
  };

  /** Save As: resolves false when the user cancelled. */
  const saveAsWork = async (id: string): Promise<boolean> => {
    const tab = find(id);
    if (!tab) return false;
    const target = await chooseTarget(tab);
    if (target === null) return false;
    if (tab.path !== null && pathsEqual(tab.path, target)) {
      const current = find(id);
      if (!current || current.path === null) return false;
      return saveInPlace(current, current.path, confirmOverwrite);
    }
    if (await heldByOther(id, target)) throw new Error(DUPLICATE_MESSAGE);

    let current = find(id);
    if (!current) return false;
    if (
      current.path === null &&
      current.format !== "code" &&
      current.format !== "canvas" &&
      NOTE_TARGET.includes(extensionOf(target))
    ) {
      const moved = await relocateUntitledImages(
        current.content,
        current.id,
        target,
      );
      if (moved !== current.content) {
        const text = moved;
        store.set({
          tabs: store
            .get()
            .tabs.map((open) =>
              open.id === id ? { ...open, content: text } : open,
            ),
          editorEpoch: store.get().editorEpoch + 1,
        });
        current = find(id);
        if (!current) return false;
      }
    }
    const written = current;
    await writeDocumentAs(written, target, store.get().settings);
    if (isExportTarget(written, target)) return true;

    const identity = await identityOf(target);
    const title = baseName(target);
    const byName =
      written.format === "canvas" || written.format === "pdfbuild"
        ? {}
        : formatByName(title);
    if (!find(id)) return true;
    recordSaved(written, target, identity, { ...byName, path: target, title });
    addRecent(target);
    return true;
  };

  const addRecent = (path: string) => {
    const { settings } = store.get();
    const rest = settings.recentFiles.filter(
      (other) => !pathsEqual(other, path),
    );
    store.set({
      settings: { ...settings, recentFiles: [path, ...rest].slice(0, 10) },
    });
  };

  const indicated = (
    id: string,
    manual: boolean,
    work: () => Promise<boolean>,
  ) => withSaveIndicator(store, id, manual, work);

  /**
   * A canvas that cannot be written as a PDF: a locked source only warns; a
   * missing source turns the canvas into paper, unbinds it from its file and
   * asks where to save it instead.
   */
  const pdfSaveFailed = (id: string, error: unknown): boolean => {
    if (error instanceof LockedPdf) {
      void showMessage("Cannot save this PDF", error, "warning");
      return true;
    }
    if (!(error instanceof MissingPdfSource)) return false;
    store.set({
      tabs: store
        .get()
        .tabs.map((tab) => (tab.id === id ? withPagesMissing(tab) : tab)),
    });
    void showMessage(
      PAGES_MISSING_TITLE,
      PAGES_MISSING_MESSAGE,
      "warning",
    ).then(() => saveTabAs(id));
    return true;
  };

  const saveTabAs = async (id: string): Promise<void> => {
    const tab = find(id);
    // The PDF builder keeps its own state; there is no document to write.
    if (!tab || tab.format === "pdfbuild") return;
    await queue.manual(id, saveKey(tab), () =>
      queue
        .run(id, () => indicated(id, true, () => saveAsWork(id)))
        .then(
          () => undefined,
          (error: unknown) => {
            if (!pdfSaveFailed(id, error))
              reportFailure("Could not save as", error);
          },
        ),
    );
  };

  const saveTab = async (id: string): Promise<void> => {
    const tab = find(id);
    if (!tab || tab.format === "pdfbuild") return;
    if (tab.path === null) return saveTabAs(id);
    await queue.manual(id, saveKey(tab), (recapture) =>
      queue
        .run(id, () =>
          indicated(id, true, async () => {
            const current = find(id);
            if (!current || current.path === null) return false;
            recapture(saveKey(current));
            return saveInPlace(current, current.path, confirmOverwrite);
          }),
        )
        .then(
          () => undefined,
          (error: unknown) => {
            if (!pdfSaveFailed(id, error))
              reportFailure("Could not save", error);
          },
        ),
    );
  };

  const autosaveOne = (id: string) =>
    queue
      .run(id, () =>
        indicated(id, false, async () => {
          const current = find(id);
          if (
            !store.get().settings.autosaveEnabled ||
            !current ||
            current.path === null ||
            !isDirty(current)
          )
            return true;
          // Only the user may write over another program's change.
          return saveInPlace(current, current.path, async () => {
            console.error(
              "Autosave failed",
              `${current.path} was changed on disk; it is saved only when the user asks`,
            );
            return false;
          });
        }),
      )
      .catch((error: unknown) => {
        console.error("Autosave failed", errorText(error));
      });

  const autosaveTabs = async (): Promise<void> => {
    const { ready, settings, tabs } = store.get();
    if (!ready || !settings.autosaveEnabled) return;
    await Promise.all(
      tabs
        .filter(
          (tab) => tab.path !== null && isDirty(tab) && !queue.busy(tab.id),
        )
        .map((tab) => autosaveOne(tab.id)),
    );
  };

  const renameWork = async (id: string, name: string, startPath: string) => {
    const tab = find(id);
    if (!tab || tab.path === null) return;
    const oldPath = tab.path;
    await guard({ ...tab, path: oldPath });
    if (name.trim() === "" || /[. ]$/.test(name) || /[\\/]/.test(name))
      throw new Error(BAD_NAME_MESSAGE);
    const fileName = name.includes(".")
      ? name
      : `${name}.${extensionOf(oldPath) || fallbackExtension(tab)}`;
    const target = joinPath(parentDir(oldPath), fileName);
    if (await heldByOther(id, target)) throw new Error(DUPLICATE_MESSAGE);
    if (find(id)?.path !== startPath) throw new Error(RENAME_RACE_MESSAGE);

    const newPath = await renameFile(oldPath, fileName);
    if (tab.format !== "canvas") await moveInkSidecar(oldPath, newPath);
    const identity = await identityOf(newPath);
    const title = baseName(newPath);
    const byName = tab.format === "canvas" ? {} : formatByName(title);
    store.set({
      tabs: store.get().tabs.map((open) => {
        if (open.id !== id) return open;
        const { fileIdentity: _old, ...rest } = open;
        return {
          ...rest,
          ...byName,
          path: newPath,
          title,
          missing: false,
          ...(identity !== null && { fileIdentity: identity }),
        };
      }),
    });
    const { settings } = store.get();
    const rest = settings.recentFiles.filter(
      (other) => !pathsEqual(other, oldPath) && !pathsEqual(other, newPath),
    );
    store.set({
      settings: { ...settings, recentFiles: [newPath, ...rest].slice(0, 10) },
    });
    announceRename(oldPath, newPath);
  };

  const renameTab = async (id: string, name: string): Promise<void> => {
    const tab = find(id);
    if (!tab || tab.path === null) return;
    const startPath = tab.path;
    await queue.run(id, () => renameWork(id, name, startPath));
  };

  return { saveTab, saveTabAs, autosaveTabs, renameTab };
}

/** The extension a name without one gets when the file has none either. */
function fallbackExtension(tab: TabRecord): string {
  if (tab.format === "code")
    return findCodeLanguage(tab.lang ?? "")?.extensions[0] ?? "txt";
  if (tab.format === "canvas") return "pdf";
  return tab.format === "txt" ? "txt" : "md";
}

async function moveInkSidecar(oldPath: string, newPath: string) {
  const sidecar = `${oldPath}.ink.json`;
  try {
    if (await pathExists(sidecar))
      await renameFile(sidecar, `${baseName(newPath)}.ink.json`);
  } catch (error) {
    console.error("Could not move ink with the file", errorText(error));
  }
}
