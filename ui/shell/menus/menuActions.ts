/** What the menus' items do: store actions and commands on the active editor. */
import { activeEditor, runOnActiveEditor } from "../../editor/activeEditor";
import {
  runChart,
  runEditorCommand,
  runHeading,
  runImage,
  runTable,
  type EditorCommandName,
} from "../../editor/editorCommands";
import { GOTO_LINE_EVENT } from "../../editor/GoToLineDialog";
import { insertLink, type ChartKind } from "../../editor/insertCommands";
import { showError } from "../../controls/messages";
import { openTablePicker } from "../../editor/insert/insertRequests";
import * as clip from "../../editor/clipboard/clipboardCommands";
import { openSettings } from "../../settings/window/openSettings";
import { exportActiveTab } from "../../export/exportAs";
import { printActiveTab } from "../../export/printDocument";
import { openImageFileDialog, openNewWindow } from "../host/bridge";
import type { UiFlags } from "../store";
import { useDocumentStore } from "../store";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

const store = () => useDocumentStore.getState();

function activeId(): string | null {
  return store().activeId;
}

export function newDefaultTab(): void {
  store().newTab();
}

export function newWindow(): void {
  openNewWindow().catch(logFailure("New window failed"));
}

export function newPdfBuild(): void {
  store().newPdfBuilderTab();
}

export function openFromDialog(): void {
  store()
    .openDialog()
    .catch((error: unknown) => {
      console.error("Failed to open", error);
      void showError("Could not open", error);
    });
}

export function openFolder(): void {
  store().openFolder().catch(logFailure("Failed to open folder"));
}

/** A recent file that cannot be opened shows the "Could not open" error. */
export function openRecent(path: string): void {
  store()
    .openPaths([path], { showFailures: true })
    .catch(logFailure("Failed to open"));
}

export function clearRecent(): void {
  store().clearRecent();
}

export function saveActive(): void {
  void store().saveActive();
}

export function saveActiveAs(): void {
  const id = activeId();
  if (id !== null) void store().saveTabAs(id);
}

export function exportAs(extension: string): void {
  void exportActiveTab(extension);
}

export function printActive(): void {
  void printActiveTab();
}

export function closeActive(): void {
  const id = activeId();
  if (id !== null) store().attemptCloseTab(id);
}

export function toggleFlag(flag: keyof UiFlags): void {
  store().toggleUI(flag);
}

export function toggleSourceMode(): void {
  store().toggleSourceMode();
}

export function setLanguage(lang: string): void {
  const id = activeId();
  if (id !== null)
    store().setTabLang(id, lang).catch(logFailure("Failed to change language"));
}

/** Opens the "New canvas" dialog; the dialog lives with the canvas views. */
export function newCanvas(): void {
  window.dispatchEvent(new Event("qy:new-canvas"));
}

export function inkUndo(): void {
  const id = activeId();
  if (id !== null) store().inkUndo(id);
}

export function inkRedo(): void {
  const id = activeId();
  if (id !== null) store().inkRedo(id);
}

export function editorCommand(name: EditorCommandName): () => void {
  return () => {
    runEditorCommand(name);
  };
}

export function heading(level: number): void {
  runHeading(level);
}

export function insertTable(): void {
  runTable();
}

/**
 * Opens the table size picker below `trigger` (or at `point`, else the
 * caret); the picked table goes in at the selection start.
 */
export function pickTable(
  trigger?: HTMLElement,
  point?: { readonly x: number; readonly y: number },
): void {
  const view = activeEditor();
  if (!view) return;
  const caret = view.coordsAtPos(view.state.selection.main.from);
  const anchor = trigger?.getBoundingClientRect() ??
    (point && { left: point.x, top: point.y, bottom: point.y }) ??
    (caret && { left: caret.left, top: caret.top, bottom: caret.bottom }) ?? {
      left: 0,
      top: 0,
      bottom: 0,
    };
  openTablePicker({
    view,
    anchor,
    ...(trigger && { trigger }),
    insert: (rows, columns) => runTable(rows, columns),
  });
}

export function chart(kind: ChartKind): void {
  runChart(kind);
}

export function hyperlink(): void {
  runOnActiveEditor(insertLink);
}

/** Format > Image…: only image files are offered, so a document is never inserted as a picture. */
export function insertImage(): void {
  openImageFileDialog()
    .then((path) => {
      if (path !== null) runImage(path);
    })
    .catch(logFailure("Failed to choose an image"));
}

export function goToLine(): void {
  window.dispatchEvent(new Event(GOTO_LINE_EVENT));
}

/** The main selection's text in the active editor; the commands below act on it. */
export function selectedText(): string {
  const view = activeEditor();
  if (!view) return "";
  const { from, to } = view.state.selection.main;
  return view.state.sliceDoc(from, to);
}

export function hasSelection(): boolean {
  return selectedText() !== "";
}

export function copySelection(): void {
  runOnActiveEditor(clip.copyMarkdown);
}

export function cutSelection(): void {
  runOnActiveEditor(clip.cut);
}

export function pasteText(): void {
  runOnActiveEditor(clip.paste);
}

export function copyPlain(): void {
  runOnActiveEditor(clip.copyPlain);
}

export function copyMarkdown(): void {
  runOnActiveEditor(clip.copyMarkdown);
}

export function copyHtml(): void {
  runOnActiveEditor(clip.copyHtml);
}

export function pastePlain(): void {
  runOnActiveEditor(clip.pastePlain);
}

/** Activates the next or previous tab, wrapping; nothing with a single tab. */
export function cycleTab(step: 1 | -1): void {
  const { tabs, activeId: id, setActive } = store();
  if (tabs.length < 2) return;
  const at = tabs.findIndex((tab) => tab.id === id);
  const next = tabs[(at + step + tabs.length) % tabs.length];
  if (next) setActive(next.id);
}

export function openSettingsPage(): void {
  openSettings();
}

export function openAbout(): void {
  openSettings("About");
}
