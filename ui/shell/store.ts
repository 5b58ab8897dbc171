/**
 * The window's document store: the open documents, the active tab, the split
 * view, the settings and the UI flags. Components read it by subscription and
 * change it only through its actions; every change passes the split-view
 * normaliser.
 */
import { create, type StateCreator } from "zustand";
import { pageCount } from "../ink/geometry";
import { emptyInk } from "../ink/model";
import { MAX_PAGES, type CanvasPdf } from "../ink/types";
import { DEFAULT_SETTINGS, type Settings } from "../settings/defaults";
import {
  LOCAL_KEYS,
  readLocalFlag,
  writeLocalFlag,
} from "../settings/localPrefs";
import {
  changesEditors,
  editorOptionsChanged,
  mergeSettings,
  type SettingsPatch,
} from "../settings/record";
import { startCloseAnimation } from "./documents/closeAnimation";
import { runBeforeClose } from "./documents/beforeClose";
import { reloadFromDisk } from "./documents/diskChanges";
import { flushTexts } from "./documents/pendingTexts";
import {
  pathsEqual,
  untitledExtension,
  untitledTitle,
} from "./documents/fileNames";
import {
  openDocuments,
  openFolderDocuments,
  type OpenOptions,
} from "./documents/opening";
import { showError, showMessage } from "../controls/messages";
import { createInkActions, type InkActions } from "./documents/inkActions";
import { normaliseSplit } from "./documents/splitView";
import {
  adoptTabPlan,
  closePanePatch,
  closeTabPlan,
  moveTabPatch,
  splitTabPatch,
  swapPanePatch,
  type StripPatch,
} from "./documents/tabList";
import {
  createTab,
  isDirty,
  type CanvasDescription,
  type DocFormat,
  type TabRecord,
} from "./documents/tabRecord";
import { CODE_LANGUAGES, findCodeLanguage } from "../editor/codeLanguages";
import { openFileDialog } from "./host/bridge";
import { connection } from "./host/transport";
import { baseName } from "./host/paths";
import { createSavingActions } from "./saving/actions";
import { nameForLanguage } from "./saving/proposals";
import { initWindow } from "./session/init";

export interface UiFlags {
  readonly ribbonCollapsed: boolean;
  readonly sidebarOpen: boolean;
  readonly focusMode: boolean;
  readonly typewriterMode: boolean;
  readonly statusBarOn: boolean;
  readonly settingsOpen: boolean;
  readonly findOpen: boolean;
}

/** The two flags that outlive the window, by their local-storage keys. */
const PERSISTED_FLAGS: Partial<Record<keyof UiFlags, string>> = {
  ribbonCollapsed: LOCAL_KEYS.ribbonCollapsed,
  sidebarOpen: LOCAL_KEYS.sidebarOpen,
};

export interface DocumentState {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  /** Tabs side by side: empty, or 2 to 3 ids. */
  readonly panes: readonly string[];
  /** Width fractions of the panes; empty for equal widths. */
  readonly paneSizes: readonly number[];
  /** Present while a visible save runs: true in progress, false finishing. */
  readonly savingTabs: Readonly<Record<string, boolean>>;
  readonly savedTabs: Readonly<Record<string, "show" | "hide">>;
  readonly settings: Settings;
  readonly ui: UiFlags;
  /** Bumped whenever every editor must be rebuilt with new options. */
  readonly editorEpoch: number;
  /** False until `init` has finished. */
  readonly ready: boolean;
  /** The tab whose close awaits the save confirmation. */
  readonly confirmCloseId: string | null;
}

export interface DocumentActions {
  init(): Promise<void>;
  newTab(format?: DocFormat, lang?: string): void;
  newPdfBuilderTab(): void;
  openBuiltPdf(bytes: Uint8Array, title: string): Promise<void>;
  newCanvasTab(canvas: CanvasDescription): void;
  openDialog(): Promise<void>;
  openPaths(paths: readonly string[], options?: OpenOptions): Promise<void>;
  openFolder(): Promise<void>;
  addRecent(path: string): void;
  clearRecent(): void;
  setActive(id: string): void;
  splitTab(id: string, index: number): void;
  swapPane(id: string, delta: -1 | 1): void;
  closePane(id: string): void;
  setPaneSizes(sizes: readonly number[]): void;
  attemptCloseTab(id: string): void;
  cancelClose(): void;
  /** `afterConfirm` delays the animation while the confirmation leaves. */
  closeTab(id: string, afterConfirm?: boolean): void;
  moveTab(id: string, targetId: string): void;
  adoptTab(tab: TabRecord, index?: number): void;
  detachTab(id: string): void;
  updateContent(id: string, text: string): void;
  setTabLang(id: string, lang: string): Promise<void>;
  setFormat(id: string, format: DocFormat): void;
  renameTab(id: string, name: string): Promise<void>;
  /** Takes the file's text into a tab whose file changed on disk, dropping its changes. */
  reloadTab(id: string): Promise<void>;
  saveActive(): Promise<void>;
  saveTab(id: string): Promise<void>;
  saveTabAs(id: string): Promise<void>;
  autosaveTabs(): Promise<void>;
  toggleSourceMode(): void;
  toggleUI(key: keyof UiFlags): void;
  setUI(key: keyof UiFlags, value: boolean): void;
  setInkAdapt(id: string, value: boolean | "dark" | "light"): void;
  /** Adds a page to a paged canvas directly, not as an ink step: undo keeps it. */
  addCanvasPage(id: string): void;
  /** Replaces the PDF a canvas is drawn over (its pages change with the ink step that follows). */
  setCanvasPdf(id: string, pdf: CanvasPdf): void;
  setSettings(partial: SettingsPatch): void;
  bumpEditor(): void;
  activeTab(): TabRecord | undefined;
}

export type DocumentStore = DocumentState & DocumentActions & InkActions;

function initialUiFlags(): UiFlags {
  return {
    ribbonCollapsed: readLocalFlag(LOCAL_KEYS.ribbonCollapsed),
    sidebarOpen: readLocalFlag(LOCAL_KEYS.sidebarOpen),
    focusMode: false,
    typewriterMode: false,
    statusBarOn: true,
    settingsOpen: false,
    findOpen: false,
  };
}

/** Runs every change, including `setState` from outside, through the split-view normaliser. */
const splitNormalised =
  (creator: StateCreator<DocumentStore>): StateCreator<DocumentStore> =>
  (set, get, api) => {
    const normalisedSet = ((partial, replace) => {
      const before = get();
      const patch = typeof partial === "function" ? partial(before) : partial;
      const after = replace
        ? (patch as DocumentStore)
        : { ...before, ...patch };
      set(normaliseSplit(before, after), true);
    }) as typeof set;
    api.setState = normalisedSet;
    return creator(normalisedSet, get, api);
  };

/** Rejects an action whose feature has not landed in this build. */
function notYet(feature: string): Promise<never> {
  return Promise.reject(new Error(`${feature} is not available yet`));
}

function replaceTab(
  tabs: readonly TabRecord[],
  id: string,
  change: (tab: TabRecord) => TabRecord,
) {
  let changed = false;
  const next = tabs.map((tab) => {
    if (tab.id !== id) return tab;
    const updated = change(tab);
    changed ||= updated !== tab;
    return updated;
  });
  return changed ? next : tabs;
}

/**
 * Every action except the text updates themselves first takes in the texts
 * the editors have not delivered yet, so no action works on a stale record.
 */
const READS_ONLY = new Set(["updateContent", "activeTab"]);

function flushingFirst(store: DocumentStore): DocumentStore {
  const wrapped: Record<string, unknown> = { ...store };
  for (const [key, value] of Object.entries(store)) {
    if (typeof value !== "function" || READS_ONLY.has(key)) continue;
    const action = value as (...args: unknown[]) => unknown;
    wrapped[key] = (...args: unknown[]) => {
      flushTexts();
      return action(...args);
    };
  }
  return wrapped as unknown as DocumentStore;
}

export const useDocumentStore = create<DocumentStore>()(
  splitNormalised((set, get) => {
    const apply = (patch: StripPatch | null) => {
      if (patch) set(patch);
    };
    const saving = createSavingActions({ get, set });

    return flushingFirst({
      ...createInkActions(get, set),
      tabs: [],
      activeId: null,
      panes: [],
      paneSizes: [],
      savingTabs: {},
      savedTabs: {},
      settings: DEFAULT_SETTINGS,
      ui: initialUiFlags(),
      editorEpoch: 0,
      ready: false,
      confirmCloseId: null,

      init() {
        return initWindow({ get, set });
      },

      newTab(format, lang) {
        const chosen = format ?? get().settings.defaultFormat;
        // An unknown or missing language falls back to the first of the table.
        const codeLang =
          chosen === "code"
            ? (findCodeLanguage(lang ?? "") ?? CODE_LANGUAGES[0])?.id
            : undefined;
        const tab = createTab({
          title: untitledTitle(get().tabs, untitledExtension(chosen, codeLang)),
          format: chosen,
          ...(codeLang !== undefined && { lang: codeLang }),
        });
        set({ tabs: [...get().tabs, tab], activeId: tab.id });
      },

      newPdfBuilderTab() {
        const builder = get().tabs.find((tab) => tab.format === "pdfbuild");
        if (builder) return set({ activeId: builder.id });
        const tab = createTab({ title: "PDF Builder", format: "pdfbuild" });
        set({ tabs: [...get().tabs, tab], activeId: tab.id });
      },

      openBuiltPdf() {
        return notYet("Opening a built PDF");
      },

      newCanvasTab(canvas) {
        const tab = createTab({
          title: untitledTitle(get().tabs, untitledExtension("canvas")),
          format: "canvas",
          canvas,
          ink: emptyInk(),
        });
        set({ tabs: [...get().tabs, tab], activeId: tab.id });
      },

      async openDialog() {
        const paths = await openFileDialog();
        if (paths && paths.length > 0)
          await get().openPaths(paths, { showFailures: true });
      },

      openPaths(paths, options) {
        return openDocuments({ get, set }, paths, options);
      },

      openFolder() {
        return openFolderDocuments({ get, set });
      },

      addRecent(path) {
        const { recentFiles } = get().settings;
        const rest = recentFiles.filter((other) => !pathsEqual(other, path));
        set({
          settings: {
            ...get().settings,
            recentFiles: [path, ...rest].slice(0, 10),
          },
        });
      },

      clearRecent() {
        set({ settings: { ...get().settings, recentFiles: [] } });
      },

      setActive(id) {
        if (get().tabs.some((tab) => tab.id === id)) set({ activeId: id });
      },

      splitTab(id, index) {
        apply(splitTabPatch(get(), id, index));
      },

      swapPane(id, delta) {
        apply(swapPanePatch(get(), id, delta));
      },

      closePane(id) {
        apply(closePanePatch(get(), id));
      },

      setPaneSizes(sizes) {
        set({ paneSizes: [...sizes] });
      },

      attemptCloseTab(id) {
        const tab = get().tabs.find((candidate) => candidate.id === id);
        if (tab && isDirty(tab)) set({ confirmCloseId: id });
        else get().closeTab(id);
      },

      cancelClose() {
        set({ confirmCloseId: null });
      },

      closeTab(id, afterConfirm = false) {
        runBeforeClose(id);
        const state = get();
        const plan = closeTabPlan(state, id);
        if (!plan) return;
        if (plan.slideFrom) startCloseAnimation(plan.slideFrom, afterConfirm);
        set({
          ...plan.patch,
          ...(state.confirmCloseId === id && { confirmCloseId: null }),
        });
      },

      moveTab(id, targetId) {
        apply(moveTabPatch(get(), id, targetId));
      },

      adoptTab(tab, index) {
        const plan = adoptTabPlan(get(), tab, index);
        set(plan.patch);
        if (plan.unbound !== null)
          void showMessage(
            "File already open",
            `${tab.title} is already open here with unsaved changes, so the moved copy opens as ${plan.unbound}. Save it under a name of its own to keep both versions.`,
            "warning",
          );
      },

      detachTab(id) {
        get().closeTab(id);
      },

      updateContent(id, text) {
        const tabs = replaceTab(get().tabs, id, (tab) =>
          tab.content === text ? tab : { ...tab, content: text },
        );
        if (tabs !== get().tabs) set({ tabs });
      },

      async setTabLang(id, lang) {
        const tab = get().tabs.find((candidate) => candidate.id === id);
        const language = findCodeLanguage(lang);
        if (!tab || tab.format !== "code" || !language) return;
        const current = tab.path ? baseName(tab.path) : tab.title;
        const wanted = nameForLanguage(current, language.extensions);
        if (tab.path && wanted !== current) {
          try {
            await get().renameTab(id, wanted);
          } catch (error) {
            void showError("Could not change language", error);
            return;
          }
        }
        set({
          tabs: replaceTab(get().tabs, id, (open) => ({
            ...open,
            lang: language.id,
            ...(open.path === null && { title: wanted }),
          })),
        });
      },

      setFormat(id, format) {
        set({
          tabs: replaceTab(get().tabs, id, (tab) =>
            tab.format === format ? tab : { ...tab, format },
          ),
          editorEpoch: get().editorEpoch + 1,
        });
      },

      renameTab(id, name) {
        return saving.renameTab(id, name);
      },

      reloadTab(id) {
        return reloadFromDisk({ get, set }, id);
      },

      async saveActive() {
        const id = get().activeId;
        if (id !== null) await get().saveTab(id);
      },

      saveTab(id) {
        return saving.saveTab(id);
      },

      saveTabAs(id) {
        return saving.saveTabAs(id);
      },

      autosaveTabs() {
        return saving.autosaveTabs();
      },

      toggleSourceMode() {
        const id = get().activeId;
        if (id === null) return;
        set({
          tabs: replaceTab(get().tabs, id, (tab) => ({
            ...tab,
            sourceMode: !tab.sourceMode,
          })),
          editorEpoch: get().editorEpoch + 1,
        });
      },

      toggleUI(key) {
        get().setUI(key, !get().ui[key]);
      },

      setUI(key, value) {
        if (get().ui[key] === value) return;
        set({ ui: { ...get().ui, [key]: value } });
        const storageKey = PERSISTED_FLAGS[key];
        if (storageKey) writeLocalFlag(storageKey, value);
      },

      addCanvasPage(id) {
        set({
          tabs: replaceTab(get().tabs, id, (tab) =>
            tab.canvas &&
            tab.canvas.bg !== "infinite" &&
            pageCount(tab.canvas) < MAX_PAGES
              ? {
                  ...tab,
                  canvas: { ...tab.canvas, pages: pageCount(tab.canvas) + 1 },
                  inkRev: tab.inkRev + 1,
                }
              : tab,
          ),
        });
      },

      setCanvasPdf(id, pdf) {
        set({
          tabs: replaceTab(get().tabs, id, (tab) =>
            tab.canvas ? { ...tab, canvas: { ...tab.canvas, pdf } } : tab,
          ),
        });
      },

      setInkAdapt(id, value) {
        set({
          tabs: replaceTab(get().tabs, id, (tab) =>
            tab.canvas
              ? { ...tab, canvas: { ...tab.canvas, inkAdapt: value } }
              : tab,
          ),
        });
      },

      setSettings(partial) {
        const { settings, editorEpoch } = get();
        const next = mergeSettings(settings, partial);
        const rebuild =
          changesEditors(partial) && editorOptionsChanged(settings, next);
        set({
          settings: next,
          editorEpoch: rebuild ? editorEpoch + 1 : editorEpoch,
        });
      },

      bumpEditor() {
        set({ editorEpoch: get().editorEpoch + 1 });
      },

      activeTab() {
        const { tabs, activeId } = get();
        return tabs.find((tab) => tab.id === activeId);
      },
    });
  }),
);

/** The active tab record, re-rendering only when it changes. */
export function useActiveTab(): TabRecord | undefined {
  return useDocumentStore((state) =>
    state.tabs.find((tab) => tab.id === state.activeId),
  );
}

// Pages served by the test server expose the store, so end-to-end tests can
// change documents the way the editor does.
if (connection.mode === "http")
  (window as { quilloryStore?: typeof useDocumentStore }).quilloryStore =
    useDocumentStore;
