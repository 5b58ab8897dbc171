/**
 * The application's fixed keys, handled after the custom-key matching and
 * the editor, in the bubbling phase. The rows are tried in order; a handled
 * key's default action is cancelled. Ctrl also accepts the Windows key.
 */
import { useEffect } from "react";
import { keyText } from "../settings/shortcutKeys";
import { closeFindOnEscape, openFind } from "./find/findOpening";
import { matchingCommands } from "./menus/commands";
import { toggleSpelling } from "./spelling/spellMenu";
import * as act from "./menus/menuActions";
import { currentMenuContext } from "./menus/menuContext";
import { useDocumentStore } from "./store";

interface KeyRow {
  readonly keys: readonly string[];
  /** Runs the key's action; false leaves the key to others. */
  readonly run: () => boolean | void;
}

function activeFormat() {
  const { tabs, activeId } = useDocumentStore.getState();
  return tabs.find((tab) => tab.id === activeId)?.format;
}

function notInCode(run: () => void): () => boolean {
  return () => {
    if (activeFormat() === "code") return false;
    run();
    return true;
  };
}

/**
 * Printing runs File > Print… itself, so the key and the menu item print
 * with the same page settings (and neither does while the item is disabled).
 */
function printLikeTheMenu(): void {
  const print = matchingCommands(currentMenuContext()).find(
    (command) => command.id === "File / Print",
  );
  if (print && !print.disabled) print.action();
}

const HEADING_ROWS: readonly KeyRow[] = [0, 1, 2, 3, 4, 5, 6].map((level) => ({
  keys: [`Ctrl+${level}`],
  // Ctrl+0 is Paragraph > Body: a view key never edits the document, so it is not a zoom key.
  run: notInCode(() => act.heading(level)),
}));

export const APP_KEYS: readonly KeyRow[] = [
  { keys: ["Ctrl+N"], run: act.newDefaultTab },
  { keys: ["Ctrl+Shift+N"], run: act.newWindow },
  { keys: ["Alt+Shift+P", "Ctrl+P"], run: notInCode(printLikeTheMenu) },
  { keys: ["Ctrl+O"], run: act.openFromDialog },
  { keys: ["Ctrl+Shift+S"], run: act.saveActiveAs },
  { keys: ["Ctrl+S"], run: act.saveActive },
  { keys: ["Ctrl+W"], run: act.closeActive },
  { keys: ["Ctrl+,"], run: act.openSettingsPage },
  {
    // Taken in code tabs too, where it does nothing: code has no source mode.
    keys: ["Ctrl+Shift+/"],
    run: () => {
      if (activeFormat() !== "code") act.toggleSourceMode();
    },
  },
  { keys: ["Ctrl+Shift+L"], run: () => act.toggleFlag("sidebarOpen") },
  { keys: ["Ctrl+F"], run: () => openFind(false) },
  { keys: ["Ctrl+H"], run: () => openFind(true) },
  { keys: ["Esc"], run: closeFindOnEscape },
  { keys: ["Alt+F7"], run: toggleSpelling },
  { keys: ["F8"], run: () => act.toggleFlag("focusMode") },
  { keys: ["F9"], run: () => act.toggleFlag("typewriterMode") },
  { keys: ["Ctrl+Tab"], run: () => act.cycleTab(1) },
  { keys: ["Ctrl+Shift+Tab"], run: () => act.cycleTab(-1) },
  ...HEADING_ROWS,
  {
    // Go to line, for the text editors that offer it.
    keys: ["Ctrl+G"],
    run: () => {
      const format = activeFormat();
      if (format !== "md" && format !== "txt") return false;
      act.goToLine();
      return true;
    },
  },
];

/** The key text with the Windows key standing for Ctrl. */
function appKeyText(event: KeyboardEvent): string {
  if (!event.metaKey) return keyText(event);
  const { key, code, altKey, shiftKey } = event;
  return keyText({
    key,
    code,
    altKey,
    shiftKey,
    ctrlKey: true,
    metaKey: false,
  });
}

export function runAppKey(event: KeyboardEvent): boolean {
  if (event.defaultPrevented) return false;
  const text = appKeyText(event);
  const row = APP_KEYS.find((candidate) => candidate.keys.includes(text));
  if (!row || row.run() === false) return false;
  event.preventDefault();
  return true;
}

export function useAppKeys(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => void runAppKey(event);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
