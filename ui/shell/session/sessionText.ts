/**
 * The bytes of `session.json` built from the store. Each tab's part is kept,
 * already encoded, until its record changes (records are replaced, never
 * mutated), so a write re-serialises and re-encodes only the tabs that
 * changed since the last one, and a window of large buffers is written
 * without blocking typing for longer than a frame; the ink text is kept per
 * ink revision.
 */
import { hasInk, inkIsUnsaved, sessionInkJson } from "../../ink";
import type { Settings } from "../../settings/defaults";
import type { TabRecord } from "../documents/tabRecord";

export interface SessionSource {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
  readonly settings: Settings;
}

export interface SessionText {
  build(state: SessionSource): Uint8Array;
}

const COMMA = new TextEncoder().encode(",");

function joinBytes(parts: readonly Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export function createSessionText(): SessionText {
  const encoder = new TextEncoder();
  const tabTexts = new Map<string, { record: TabRecord; bytes: Uint8Array }>();
  const inkTexts = new Map<string, { rev: number; text: string }>();

  function inkText(tab: TabRecord & { ink: NonNullable<TabRecord["ink"]> }) {
    const cached = inkTexts.get(tab.id);
    if (cached && cached.rev === tab.inkRev) return cached.text;
    const text = sessionInkJson(tab.ink);
    inkTexts.set(tab.id, { rev: tab.inkRev, text });
    return text;
  }

  function tabBytes(tab: TabRecord): Uint8Array {
    const cached = tabTexts.get(tab.id);
    if (cached && cached.record === tab) return cached.bytes;
    const { ink, ...rest } = tab;
    let text = JSON.stringify(rest);
    if (ink && hasInk(ink) && inkIsUnsaved(tab)) {
      text = `${text.slice(0, -1)},"ink":${inkText({ ...tab, ink })}}`;
    }
    const bytes = encoder.encode(text);
    tabTexts.set(tab.id, { record: tab, bytes });
    return bytes;
  }

  function build(state: SessionSource): Uint8Array {
    const open = new Set(state.tabs.map((tab) => tab.id));
    for (const id of tabTexts.keys()) if (!open.has(id)) tabTexts.delete(id);
    for (const id of inkTexts.keys()) if (!open.has(id)) inkTexts.delete(id);

    const keep = state.settings.restoreSession;
    let tail =
      `],"activeId":${JSON.stringify(keep ? state.activeId : null)}` +
      `,"settings":${JSON.stringify(state.settings)}`;
    if (keep && state.panes.length >= 2) {
      tail +=
        `,"panes":${JSON.stringify(state.panes)}` +
        `,"paneSizes":${JSON.stringify(state.paneSizes)}`;
    }
    const parts: Uint8Array[] = [encoder.encode('{"tabs":[')];
    if (keep) {
      state.tabs.forEach((tab, index) => {
        if (index > 0) parts.push(COMMA);
        parts.push(tabBytes(tab));
      });
    }
    parts.push(encoder.encode(`${tail}}`));
    return joinBytes(parts);
  }

  return { build };
}
