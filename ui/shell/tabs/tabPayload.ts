/**
 * A tab as it travels to another window: the tab record as JSON text, its
 * ink in the session's form (compact when the full form is too long), read
 * back on the other side with the session's own forgiving reader.
 */
import { sessionInkJson } from "../../ink";
import type { TabRecord } from "../documents/tabRecord";
import { sessionTab } from "../session/init";
import { savedTextOf } from "../session/tabTexts";

export function tabPayload(tab: TabRecord): string {
  const { ink, ...rest } = tab;
  const text = JSON.stringify(rest);
  if (!ink) return text;
  return `${text.slice(0, -1)},"ink":${sessionInkJson(ink)}}`;
}

/** The handed-over tab, or null when the value is not a tab record. */
export function tabFromPayload(value: unknown): TabRecord | null {
  const saved = sessionTab(value);
  if (!saved || saved.source.kind !== "inline") return null;
  const { texts } = saved.source;
  return {
    ...saved.tab,
    content: texts.content,
    savedContent: savedTextOf(texts) ?? "",
  };
}
