/**
 * Custom shortcut keys, matched before every other key handler: a custom key
 * runs its command, and a default key the user reassigned or cleared no
 * longer works anywhere, the editor's own binding included.
 */
import { useEffect } from "react";
import {
  getCustomKeys,
  hasMainKey,
  keyText,
  normalizeKeyText,
  sameKey,
  type CustomKeys,
  type ShortcutCommand,
} from "../../settings/shortcutKeys";
import { dialogIsOpen } from "../../controls/Dialog";
import { useDocumentStore } from "../store";
import { matchingCommands, shortcutPageCommands } from "./commands";
import { currentMenuContext } from "./menuContext";

export type KeyMatch =
  | { readonly kind: "run"; readonly command: ShortcutCommand }
  | { readonly kind: "swallow" };

/** What a pressed key text means given the commands and the custom keys; null passes it on. */
export function matchKey(
  text: string,
  commands: readonly ShortcutCommand[],
  custom: CustomKeys,
): KeyMatch | null {
  if (!hasMainKey(text)) return null;
  const command = commands.find((entry) => {
    const key = custom[entry.id];
    return key !== undefined && sameKey(key, text);
  });
  if (command) return { kind: "run", command };
  const reassigned = commands.some(
    (entry) =>
      custom[entry.id] !== undefined && sameKey(entry.defaultKey, text),
  );
  return reassigned ? { kind: "swallow" } : null;
}

/** Keys typed in a dialog belong to the dialog. */
export function inDialog(target: EventTarget | null): boolean {
  return (
    (target instanceof Element &&
      target.closest('[role="dialog"], [role="alertdialog"]') !== null) ||
    dialogIsOpen()
  );
}

let defaultKeys: ReadonlySet<string> | null = null;

/** Every default key of every command; the menus never change them. */
function isDefaultKey(text: string): boolean {
  defaultKeys ??= new Set(
    shortcutPageCommands(currentMenuContext())
      .map((command) => normalizeKeyText(command.defaultKey))
      .filter((key) => key !== ""),
  );
  return defaultKeys.has(normalizeKeyText(text));
}

function onKey(event: KeyboardEvent): void {
  const custom = getCustomKeys();
  if (Object.keys(custom).length === 0) return;
  const text = keyText(event);
  // Typing checks a few strings; the command list is built only for a key that may match.
  const customKey = Object.values(custom).some((key) => sameKey(key, text));
  if (!customKey && !isDefaultKey(text)) return;
  if (useDocumentStore.getState().ui.settingsOpen || inDialog(event.target))
    return;
  const match = matchKey(text, matchingCommands(currentMenuContext()), custom);
  if (!match) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (match.kind === "run" && !match.command.disabled) match.command.action();
}

export function useShortcutMatching(): void {
  useEffect(() => {
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
