/**
 * The ink tool state of the window, shared by every canvas tab: the tool,
 * the stored preferences of the option panels, the selection and the zoom
 * shown for the active canvas. Preference changes are written back to
 * `qy.toolPrefs` once the current change has settled.
 */
import { create } from "zustand";
import { connection } from "../shell/host/transport";
import {
  DEFAULT_TOOL_PREFS,
  TOOL_PREFS_KEY,
  readToolPrefs,
  toolPrefsJson,
  type ToolPrefs,
} from "../ink/toolPrefs";
import type { ShapeKind } from "../ink/types";

export type InkTool = "select" | "pen" | "highlighter" | "eraser" | ShapeKind;

export interface InkToolState {
  readonly tool: InkTool;
  readonly prefs: ToolPrefs;
  /** The shape kind the Shapes button shows and selects. */
  readonly lastShape: ShapeKind;
  readonly selection: readonly string[];
  /** The tab the selection belongs to. */
  readonly selectionTab: string | null;
  /** The tool whose options popup is open. */
  readonly optionsOpen: boolean;
  setTool(tool: InkTool): void;
  setPrefs(patch: Partial<ToolPrefs>): void;
  select(tabId: string | null, ids: readonly string[]): void;
  setOptionsOpen(open: boolean): void;
}

function storedPrefs(): ToolPrefs {
  try {
    return readToolPrefs(window.localStorage.getItem(TOOL_PREFS_KEY));
  } catch {
    return DEFAULT_TOOL_PREFS;
  }
}

let writeQueued = false;

export const useInkTools = create<InkToolState>()((set, get) => ({
  tool: "pen",
  prefs: storedPrefs(),
  lastShape: "rect",
  selection: [],
  selectionTab: null,
  optionsOpen: false,
  setTool(tool) {
    const shape =
      tool !== "select" &&
      tool !== "pen" &&
      tool !== "highlighter" &&
      tool !== "eraser";
    set({
      tool,
      optionsOpen: false,
      ...(shape ? { lastShape: tool } : {}),
    });
  },
  setPrefs(patch) {
    set({ prefs: { ...get().prefs, ...patch } });
    if (writeQueued) return;
    writeQueued = true;
    queueMicrotask(() => {
      writeQueued = false;
      try {
        window.localStorage.setItem(TOOL_PREFS_KEY, toolPrefsJson(get().prefs));
      } catch {
        // A full or blocked storage keeps the preferences for this run only.
      }
    });
  },
  select(tabId, ids) {
    set({ selection: ids, selectionTab: ids.length ? tabId : null });
  },
  setOptionsOpen(open) {
    set({ optionsOpen: open });
  },
}));

// Pages served by the test server expose the tool state, so end-to-end tests
// can pick tools the way the toolbar does.
if (connection.mode === "http")
  (window as { quilloryInkTools?: typeof useInkTools }).quilloryInkTools =
    useInkTools;
