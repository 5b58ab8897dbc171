/**
 * Shortcut keys: the text of a pressed key, and the user's custom keys kept in
 * the webview's local storage. Menus show a command's current key from here;
 * the key matcher and the shortcut page read and write through it.
 */
import { createContext, useSyncExternalStore } from "react";
import { LOCAL_KEYS, readLocalJson, writeLocal } from "./localPrefs";

/** One menu command that can carry a shortcut. */
export interface ShortcutCommand {
  /** Menu path, " / " between the parts, each without a trailing "…". */
  readonly id: string;
  readonly label: string;
  readonly path: string;
  readonly defaultKey: string;
  readonly action: () => void;
  readonly disabled: boolean;
}

/** The commands offered on the shortcut page; the application root provides them. */
export const ShortcutCommandsContext = createContext<
  () => readonly ShortcutCommand[]
>(() => []);

export const SHORTCUTS_CHANGED_EVENT = "qy-shortcuts-changed";

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta", "OS"]);

/** Names of keys told apart by their physical position, whatever the layout prints on them. */
const PHYSICAL_KEY_NAMES: Record<string, string> = {
  BracketLeft: "[",
  BracketRight: "]",
  Backquote: "`",
  Backslash: "\\",
  Slash: "/",
  Minus: "-",
  Equal: "=",
  Comma: ",",
  Period: ".",
  Semicolon: ";",
  Quote: "'",
};

const NAMED_KEYS: Record<string, string> = {
  " ": "Space",
  Spacebar: "Space",
  Escape: "Esc",
  Esc: "Esc",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
};

type KeyFields = Pick<
  KeyboardEvent,
  "key" | "code" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey"
>;

function keyName(event: KeyFields): string {
  if (MODIFIER_KEYS.has(event.key)) return "";
  const named = NAMED_KEYS[event.key];
  if (named) return named;
  const physical = PHYSICAL_KEY_NAMES[event.code];
  if (physical) return physical;
  const digit = /^(?:Digit|Numpad)(\d)$/.exec(event.code);
  if (digit?.[1]) return digit[1];
  if ([...event.key].length === 1) return event.key.toUpperCase();
  return event.key;
}

/** "Ctrl+Shift+S", "Alt+F7", "F8"; a modifier held alone gives only the modifier names. */
export function keyText(event: KeyFields): string {
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  if (event.metaKey) parts.push("Win");
  const name = keyName(event);
  if (name) parts.push(name);
  return parts.join("+");
}

/** Key texts are compared with every single-character part upper-cased. */
export function normalizeKeyText(text: string): string {
  return text
    .split("+")
    .map((part) => ([...part].length === 1 ? part.toUpperCase() : part))
    .join("+");
}

export function sameKey(a: string, b: string): boolean {
  return a !== "" && normalizeKeyText(a) === normalizeKeyText(b);
}

/** True when the text names a key besides modifiers, so it can be saved. */
export function hasMainKey(text: string): boolean {
  const modifiers = new Set(["Ctrl", "Alt", "Shift", "Win"]);
  return text.split("+").some((part) => part !== "" && !modifiers.has(part));
}

export type CustomKeys = Readonly<Record<string, string>>;

function readStoredKeys(): CustomKeys {
  const value = readLocalJson(LOCAL_KEYS.shortcuts);
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return {};
  const keys: Record<string, string> = {};
  for (const [id, key] of Object.entries(value))
    if (typeof key === "string") keys[id] = key;
  return keys;
}

let customKeys: CustomKeys | null = null;
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
  window.dispatchEvent(new Event(SHORTCUTS_CHANGED_EVENT));
}

/** The custom keys of this window, read once and kept in step with other windows. */
export function getCustomKeys(): CustomKeys {
  customKeys ??= readStoredKeys();
  return customKeys;
}

/** A command's key now: its custom key when it has one (empty = none), else its default. */
export function currentKey(id: string, defaultKey: string): string {
  const custom = getCustomKeys()[id];
  return custom === undefined ? defaultKey : custom;
}

/**
 * Stores `key` for the command (null or "" leaves it without a key). The stored
 * object is read again first, so a change made meanwhile in another window stays.
 */
export function setCustomKey(id: string, key: string | null): void {
  const next = { ...readStoredKeys(), [id]: key ?? "" };
  writeLocal(LOCAL_KEYS.shortcuts, JSON.stringify(next));
  customKeys = next;
  changed();
}

function onStorage(event: StorageEvent): void {
  if (event.key !== null && event.key !== LOCAL_KEYS.shortcuts) return;
  customKeys = readStoredKeys();
  changed();
}

function subscribe(listener: () => void): () => void {
  if (listeners.size === 0) window.addEventListener("storage", onStorage);
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) window.removeEventListener("storage", onStorage);
  };
}

/** The custom keys, re-rendering the caller when they change here or in another window. */
export function useCustomKeys(): CustomKeys {
  return useSyncExternalStore(subscribe, getCustomKeys);
}

/** Forgets the cached keys; tests use it between cases. */
export function resetCustomKeysForTests(): void {
  customKeys = null;
}
