/**
 * A tab as it travels to another window: the tab record as JSON text, its
 * ink in the session's form (compact when the full form is too long), read
 * back on the other side with the session's own forgiving reader. A clean
 * tab's saved text is its text: it travels once, not twice.
 */
import { sessionInkJson } from "../../ink";
import type { TabRecord } from "../documents/tabRecord";
import { sessionTab } from "../session/init";
import { savedTextOf } from "../session/tabTexts";

/** Marks a payload whose saved text equals its text. */
const SAVED_IS_CONTENT = "savedIsContent";

export function tabPayload(tab: TabRecord): string {
  const { ink, savedContent, ...rest } = tab;
  const text = JSON.stringify(
    savedContent === tab.content
      ? { ...rest, [SAVED_IS_CONTENT]: true }
      : { ...rest, savedContent },
  );
  if (!ink) return text;
  return `${text.slice(0, -1)},"ink":${sessionInkJson(ink)}}`;
}

function withSavedText(value: unknown): unknown {
  if (typeof value !== "object" || value === null) return value;
  const { [SAVED_IS_CONTENT]: same, ...rest } = value as Record<
    string,
    unknown
  >;
  return same === true && typeof rest.content === "string"
    ? { ...rest, savedContent: rest.content }
    : rest;
}

/** The handed-over tab, or null when the value is not a tab record. */
export function tabFromPayload(value: unknown): TabRecord | null {
  const saved = sessionTab(withSavedText(value));
  if (!saved || saved.source.kind !== "inline") return null;
  const { texts } = saved.source;
  return {
    ...saved.tab,
    content: texts.content,
    savedContent: savedTextOf(texts) ?? "",
  };
}
