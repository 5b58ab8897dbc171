/** The record of one open document and the rules read off it. */
import type { CanvasSpec, InkHistory } from "../../ink/types";

export type DocFormat = "md" | "txt" | "code" | "canvas" | "pdfbuild";

/** Background, pages and options of a canvas; its owner defines the rest of its shape. */
/** The paper of a canvas tab: background, pages and its PDF, if any. */
export type CanvasDescription = CanvasSpec;

export interface TabRecord {
  readonly id: string;
  readonly path: string | null;
  readonly title: string;
  readonly content: string;
  readonly savedContent: string;
  readonly inkRev: number;
  readonly savedInkRev: number;
  readonly format: DocFormat;
  readonly sourceMode: boolean;
  readonly lang?: string;
  readonly fileIdentity?: string;
  readonly missing?: boolean;
  /**
   * The file at `path` no longer holds the text this unsaved tab was based
   * on (another program changed or replaced it): saving over it needs the
   * user's word, and the tab can take the file's text instead.
   */
  readonly changedOnDisk?: boolean;
  readonly ink?: InkHistory;
  readonly canvas?: CanvasDescription;
  /** A canvas whose file could not be read; it is never written back. */
  readonly inkLoadError?: boolean;
}

let idCounter = 0;

/** An id unique within the window: the time and a per-window counter, both in base 36. */
export function newTabId(now: number = Date.now()): string {
  idCounter += 1;
  return `t${now.toString(36)}_${idCounter.toString(36)}`;
}

export function createTab(fields: Partial<TabRecord> = {}): TabRecord {
  const content = fields.content ?? "";
  return {
    id: newTabId(),
    path: null,
    title: "Untitled-1",
    content,
    savedContent: content,
    inkRev: 0,
    savedInkRev: 0,
    format: "md",
    sourceMode: false,
    ...fields,
  };
}

export function isDirty(tab: TabRecord): boolean {
  return (
    tab.content !== tab.savedContent ||
    (tab.inkRev ?? 0) !== (tab.savedInkRev ?? 0)
  );
}

/** An untitled tab that holds nothing: the one a window shows when it has nothing else. */
export function isEmptyUntitled(tab: TabRecord): boolean {
  return tab.path === null && tab.content === "" && tab.savedContent === "";
}
