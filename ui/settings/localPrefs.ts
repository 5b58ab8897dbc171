/**
 * Preferences kept in the webview's local storage rather than in the settings
 * record. A storage that cannot be read or written counts as empty.
 */

export const LOCAL_KEYS = {
  sidebarOpen: "quillory.sidebarOpen",
  ribbonCollapsed: "quillory.ribbonCollapsed",
  codeWrap: "quillory.codeWrap",
  linkIndex: "quillory.linkIndex",
  shortcuts: "qy.shortcuts.v1",
  newCanvas: "qy.newCanvas",
  lassoMode: "qy.lassoMode",
  toolPrefs: "qy.toolPrefs",
  trail: "qyTrail",
  noWet: "qyNoWet",
  inkClipboard: "qy-ink-clip",
} as const;

export function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeLocal(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A full or blocked storage drops the write; the preference keeps its value for this window.
  }
}

/** "true" is on; anything else, or nothing, is off. */
export function readLocalFlag(key: string): boolean {
  return readLocal(key) === "true";
}

export function writeLocalFlag(key: string, on: boolean): void {
  writeLocal(key, on ? "true" : "false");
}

/** The parsed JSON under `key`, or null when absent or invalid. */
export function readLocalJson(key: string): unknown {
  const text = readLocal(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}
