/**
 * Each tab's texts in a file of their own under the configuration folder,
 * so a session write rewrites only the tabs whose text changed and
 * `session.json` stays small. The file holds the current text and what is
 * known of the saved one: `true` when it equals the current text, the text
 * itself for an untitled tab, or, for a tab with a file, the hash and length
 * of the file's text (the file itself holds it). A clean tab with a file
 * needs no texts file: it is read back from its file.
 */
import type { TabRecord } from "../documents/tabRecord";

export const TEXTS_FOLDER = "session-texts";

export interface SavedHash {
  readonly hash: string;
  readonly length: number;
}

export type SavedRef = true | string | SavedHash;

export interface TabTexts {
  readonly content: string;
  readonly saved: SavedRef;
}

type TextFields = Pick<TabRecord, "id" | "path" | "content" | "savedContent">;

/** A 53-bit hash of the text's UTF-16 units, in hex: tells whether a file still holds a text. */
export function textHash(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ unit, 2654435761);
    h2 = Math.imul(h2 ^ unit, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
  h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
  h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0))
    .toString(16)
    .padStart(14, "0");
}

/** The texts file of a tab: its id made safe as a file name. */
export function textsFileName(tabId: string): string {
  return `${tabId.replace(/[^A-Za-z0-9_-]/g, "_")}.json`;
}

/** Whether the tab's texts need a file: unsaved text, or an untitled tab that holds any. */
export function needsTextsFile(tab: TextFields): boolean {
  if (tab.path !== null) return tab.content !== tab.savedContent;
  return tab.content !== "" || tab.savedContent !== "";
}

/** What the texts file of `tab` holds; `hashOf` may cache by tab. */
export function tabTexts(
  tab: TextFields,
  hashOf: (text: string) => string = textHash,
): TabTexts {
  if (tab.content === tab.savedContent)
    return { content: tab.content, saved: true };
  if (tab.path === null)
    return { content: tab.content, saved: tab.savedContent };
  return {
    content: tab.content,
    saved: { hash: hashOf(tab.savedContent), length: tab.savedContent.length },
  };
}

function isSavedRef(value: unknown): value is SavedRef {
  if (value === true || typeof value === "string") return true;
  if (typeof value !== "object" || value === null) return false;
  const { hash, length } = value as Record<string, unknown>;
  return (
    typeof hash === "string" &&
    typeof length === "number" &&
    Number.isInteger(length) &&
    length >= 0
  );
}

/** The texts read from a file's JSON, or null when they are not of that shape. */
export function parseTabTexts(value: unknown): TabTexts | null {
  if (typeof value !== "object" || value === null) return null;
  const { content, saved } = value as Record<string, unknown>;
  if (typeof content !== "string" || !isSavedRef(saved)) return null;
  return { content, saved };
}

/** Whether `text` is the saved text the reference describes. */
export function isSavedText(texts: TabTexts, text: string): boolean {
  const { saved } = texts;
  if (saved === true) return text === texts.content;
  if (typeof saved === "string") return text === saved;
  return text.length === saved.length && textHash(text) === saved.hash;
}

/** The saved text where the reference holds it; null when only the file could tell. */
export function savedTextOf(texts: TabTexts): string | null {
  if (texts.saved === true) return texts.content;
  return typeof texts.saved === "string" ? texts.saved : null;
}
