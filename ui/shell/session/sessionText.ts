/**
 * The pieces of `session.json` built from the store: literal JSON and one
 * versioned part per tab, taken only when an assembler needs it (see
 * sessionPieces). The ink text is kept per ink revision.
 */
import { hasInk, inkIsUnsaved, sessionInkJson } from "../../ink";
import type { Settings } from "../../settings/defaults";
import type { TabRecord } from "../documents/tabRecord";
import type { SessionPiece, TabPart, TabPiece } from "./sessionPieces";

export interface SessionSource {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
  readonly settings: Settings;
}

export interface SessionText {
  pieces(state: SessionSource): SessionPiece[];
}

export function createSessionText(): SessionText {
  const versions = new Map<string, { record: TabRecord; version: number }>();
  const inkTexts = new Map<string, { rev: number; text: string }>();
  let lastVersion = 0;

  function inkText(tab: TabRecord & { ink: NonNullable<TabRecord["ink"]> }) {
    const cached = inkTexts.get(tab.id);
    if (cached && cached.rev === tab.inkRev) return cached.text;
    const text = sessionInkJson(tab.ink);
    inkTexts.set(tab.id, { rev: tab.inkRev, text });
    return text;
  }

  function tabPart(tab: TabRecord): TabPart {
    const { ink, ...fields } = tab;
    if (!ink || !hasInk(ink) || !inkIsUnsaved(tab)) return { fields };
    return { fields, ink: inkText({ ...tab, ink }) };
  }

  function tabPiece(tab: TabRecord): TabPiece {
    let entry = versions.get(tab.id);
    if (!entry || entry.record !== tab) {
      entry = { record: tab, version: ++lastVersion };
      versions.set(tab.id, entry);
    }
    return { id: tab.id, version: entry.version, part: () => tabPart(tab) };
  }

  function pieces(state: SessionSource): SessionPiece[] {
    const open = new Set(state.tabs.map((tab) => tab.id));
    for (const id of versions.keys()) if (!open.has(id)) versions.delete(id);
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
    const out: SessionPiece[] = ['{"tabs":['];
    if (keep) {
      state.tabs.forEach((tab, index) => {
        if (index > 0) out.push(",");
        out.push(tabPiece(tab));
      });
    }
    out.push(`${tail}}`);
    return out;
  }

  return { pieces };
}
