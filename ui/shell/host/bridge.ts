/**
 * The host bridge: the one door through which the document UI reaches files,
 * dialogs, windows and the operating system. Every call is a host command;
 * a failing command rejects with the host's error string, unchanged.
 */
import { joinPath } from "./paths";
import { assetUrl, connection, invoke, invokeWithPayload } from "./transport";

export { assetUrl };
export { emit, listen, listenersRegistered, listenWindow } from "./events";
export type { DroppedFiles, HostEventName, HostEvents } from "./events";
export { joinPath, parentDir } from "./paths";
export { inlineLocalImages, relocateUntitledImages, saveImage } from "./images";
export {
  openFileDialog,
  openFolderDialog,
  openImageFileDialog,
  openLinkTargetDialog,
  openPdfDialog,
  saveCanvasDialog,
  saveCodeFileDialog,
  saveExportDialog,
  saveFileDialog,
  saveHtmlFileDialog,
  savePdfDialog,
} from "./dialogs";
export type { FileFilter } from "./dialogs";

/** Only the main window owns the session and the PDF builder's state. */
export const isMainWindow: boolean = connection.label === "main";

// Files

export function readText(path: string): Promise<string> {
  return invoke("read_text", { path });
}

export function writeText(path: string, content: string): Promise<null> {
  return invokeWithPayload("write_text", { path }, "content", content);
}

export function readBinary(path: string): Promise<Uint8Array> {
  return invoke("read_binary", { path });
}

export function writeBinary(path: string, bytes: Uint8Array): Promise<null> {
  return invokeWithPayload("write_binary", { path }, "data", bytes);
}

export function pathExists(path: string): Promise<boolean> {
  return invoke("path_exists", { path });
}

export function ensureDir(path: string): Promise<null> {
  return invoke("ensure_dir", { path });
}

/** An opaque identity of the file, equal for two paths to the same file; null when unknown. */
export function fileIdentity(path: string): Promise<string | null> {
  return invoke("file_identity", { path });
}

/** Renames the file within its folder; resolves with the new full path. */
export function renameFile(path: string, name: string): Promise<string> {
  return invoke("rename_file", { path, name });
}

/** The full paths of the files directly in the folder, sorted. */
export function listDir(path: string): Promise<string[]> {
  return invoke("list_dir", { path });
}

export interface FoundDoc {
  readonly path: string;
  readonly name: string;
  /** Bytes and modification time in milliseconds, when the host reports them. */
  readonly size?: number;
  readonly modified?: number;
}

export function findDocs(
  root: string,
  query: string,
  limit: number,
): Promise<FoundDoc[]> {
  return invoke("find_docs", { root, query, limit });
}

/** The folder where pasted images are kept. */
export function assetsRoot(): Promise<string> {
  return invoke("assets_root");
}

// Spelling

export interface SpellResult {
  readonly word: string;
  readonly misspelled: boolean;
  readonly suggestions: readonly string[];
}

/** Checks up to 2000 words; suggestions are looked up for misspelled words when asked for. */
export function spellCheck(
  words: readonly string[],
  language: string,
  suggestions: boolean,
): Promise<SpellResult[]> {
  return invoke("spell_check", { words, language, suggestions });
}

/** Adds the word to the user's dictionary of `language`. */
export function spellAdd(word: string, language: string): Promise<null> {
  return invoke("spell_add", { word, language });
}

// Application

export function openNewWindow(): Promise<null> {
  return invoke("new_window");
}

/** The labels of the windows open now. */
export function openWindows(): Promise<string[]> {
  return invoke("open_windows");
}

// Tabs moving between windows

export interface GhostRequest {
  /** The ghost page's query: the tab's title, icon, dirty flag and colours. */
  readonly query: string;
  /** The ghost window's size in CSS pixels. */
  readonly width: number;
  readonly height: number;
  /** The pointer's offset inside the ghost, in device pixels. */
  readonly grabX: number;
  readonly grabY: number;
}

/** Shows the ghost window that follows the pointer, replacing any earlier one. */
export function ghostStart(request: GhostRequest): Promise<null> {
  return invoke("ghost_start", { ...request });
}

export function ghostStop(): Promise<null> {
  return invoke("ghost_stop");
}

export type DropResult = "adopted" | "new" | "none";

/** Hands the tab (as JSON text) to the window under the pointer, or to a new one. */
export function dropTab(payload: string): Promise<DropResult> {
  return invokeWithPayload("drop_tab", {}, "payload", payload);
}

/** The tab handed to this window when it was opened for a drop, once; null otherwise. */
export function takePendingTab(): Promise<string | null> {
  return invoke("take_pending_tab");
}

/** The file named on the command line at start; the host hands it out once. */
export function takeLaunchPath(): Promise<string | null> {
  return invoke("take_launch_path");
}

/** True while the machine runs on battery with energy saving on. */
export function energySaver(): Promise<boolean> {
  return invoke("energy_saver");
}

export function appConfigDir(): Promise<string> {
  return invoke("app_config_dir");
}

// Session and PDF builder state, kept by the main window only

async function configFile(name: string): Promise<string> {
  return joinPath(await appConfigDir(), name);
}

/** The parsed `session.json`, or null: in other windows, and on any failure. */
export async function loadSession(): Promise<unknown> {
  if (!isMainWindow) return null;
  try {
    return JSON.parse(await readText(await configFile("session.json")));
  } catch {
    return null;
  }
}

/** Writes `session.json` from a text or a value; failures are only logged. */
export async function saveSession(value: unknown): Promise<void> {
  if (!isMainWindow) return;
  try {
    const text = typeof value === "string" ? value : JSON.stringify(value);
    await writeText(await configFile("session.json"), text);
  } catch (error) {
    console.error("Failed to save session", error);
  }
}

/** The text of `pdf-builder.json`, or null: in other windows, and when absent or unreadable. */
export async function loadBuilderState(): Promise<string | null> {
  if (!isMainWindow) return null;
  try {
    return await readText(await configFile("pdf-builder.json"));
  } catch {
    return null;
  }
}

/** Writes `pdf-builder.json`; failures are only logged. */
export async function saveBuilderState(text: string): Promise<void> {
  if (!isMainWindow) return;
  try {
    await writeText(await configFile("pdf-builder.json"), text);
  } catch (error) {
    console.error("Failed to save PDF Builder state", error);
  }
}

// This window

/** Tells the host that the page is drawn, so the window may show. */
export function windowReady(): Promise<null> {
  return invoke("window_ready");
}

export function minimizeWindow(): Promise<null> {
  return invoke("window_minimize");
}

export function toggleMaximizeWindow(): Promise<null> {
  return invoke("window_toggle_maximize");
}

export function isWindowMaximized(): Promise<boolean> {
  return invoke("window_is_maximized");
}

/** Asks the window to close; the page's close handling decides. */
export function closeWindow(): Promise<null> {
  return invoke("window_close");
}

/** Closes the window at once. */
export function destroyWindow(): Promise<null> {
  return invoke("window_destroy");
}

/** Lets the user move the window with the pressed mouse button. */
export function startWindowDrag(): Promise<null> {
  return invoke("window_start_drag");
}

/** The inner size in logical pixels. */
export function windowInnerSize(): Promise<{ width: number; height: number }> {
  return invoke("window_inner_size");
}

export function windowTheme(): Promise<"light" | "dark"> {
  return invoke("window_theme");
}

export function setWebviewZoom(factor: number): Promise<null> {
  return invoke("webview_set_zoom", { factor });
}

// The operating system

/** Opens a file with its default program. */
export function openPath(path: string): Promise<null> {
  return invoke("open_path", { path });
}

export function openUrl(url: string): Promise<null> {
  return invoke("open_url", { url });
}

/** Prints this window's page to a PDF file of `width` × `height` inches. */
export function printPdf(
  path: string,
  width: number,
  height: number,
): Promise<null> {
  return invoke("print_pdf", { path, width, height });
}

/** Shows the file in its folder in the file manager. */
export function revealPath(path: string): Promise<null> {
  return invoke("reveal_path", { path });
}

// Under WebDriver (the desktop program started with --automation), the
// desktop benchmarks call the file commands the way the document UI does.
declare global {
  interface Window {
    quilloryFiles?: {
      readText: typeof readText;
      writeText: typeof writeText;
      readBinary: typeof readBinary;
      writeBinary: typeof writeBinary;
    };
  }
}
if (typeof navigator !== "undefined" && navigator.webdriver)
  window.quilloryFiles = { readText, writeText, readBinary, writeBinary };
