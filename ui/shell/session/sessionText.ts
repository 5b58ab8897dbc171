/**
 * A session write built from the store: `session.json` as literal JSON and
 * one versioned part per tab (taken only when an assembler needs it, see
 * sessionPieces), and the texts files of the tabs that need one, each by a
 * version that changes only with its texts. A tab's part names its texts
 * file instead of carrying its texts, so typing in one tab rewrites that
 * tab's file and a small `session.json`, whatever the other tabs hold. The
 * ink's session form is kept per ink revision, as segments.
 */
import {
  hasInk,
  inkIsUnsaved,
  sessionInkSegments,
  type InkSegment,
} from "../../ink";
import type { Settings } from "../../settings/defaults";
import type { TabRecord } from "../documents/tabRecord";
import type { SessionPiece, TabPart, TabPiece } from "./sessionPieces";
import type { SessionWrite, TextsPiece } from "./sessionSender";
import { needsTextsFile, tabTexts, textHash, textsFileName } from "./tabTexts";

export interface SessionSource {
  readonly tabs: readonly TabRecord[];
  readonly activeId: string | null;
  readonly panes: readonly string[];
  readonly paneSizes: readonly number[];
  readonly settings: Settings;
}

export interface SessionText {
  build(state: SessionSource): SessionWrite;
}

interface TextsEntry {
  readonly record: TabRecord;
  readonly content: string;
  readonly savedContent: string;
  readonly path: string | null;
  readonly version: number;
}

/** Whether the entry was made for texts equal to the tab's; the same record settles it at once. */
function sameTexts(entry: TextsEntry, tab: TabRecord): boolean {
  return (
    entry.record === tab ||
    (entry.content === tab.content &&
      entry.savedContent === tab.savedContent &&
      entry.path === tab.path)
  );
}

export function createSessionText(): SessionText {
  const versions = new Map<string, { record: TabRecord; version: number }>();
  const textVersions = new Map<string, TextsEntry>();
  const hashes = new Map<string, { text: string; hash: string }>();
  const inkTexts = new Map<string, { rev: number; segments: InkSegment[] }>();
  let lastVersion = 0;

  function inkText(tab: TabRecord & { ink: NonNullable<TabRecord["ink"]> }) {
    const cached = inkTexts.get(tab.id);
    if (cached && cached.rev === tab.inkRev) return cached.segments;
    const segments = sessionInkSegments(tab.ink);
    inkTexts.set(tab.id, { rev: tab.inkRev, segments });
    return segments;
  }

  /** The saved text's hash, computed once per saved text of a tab. */
  function hashOf(id: string, text: string): string {
    const cached = hashes.get(id);
    if (cached && cached.text === text) return cached.hash;
    const hash = textHash(text);
    hashes.set(id, { text, hash });
    return hash;
  }

  function tabPart(tab: TabRecord): TabPart {
    const { ink, content: _content, savedContent: _saved, ...rest } = tab;
    const fields = needsTextsFile(tab)
      ? { ...rest, texts: textsFileName(tab.id) }
      : rest;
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

  function textsPiece(tab: TabRecord): TextsPiece {
    const held = textVersions.get(tab.id);
    const entry: TextsEntry =
      held && sameTexts(held, tab)
        ? { ...held, record: tab }
        : {
            record: tab,
            content: tab.content,
            savedContent: tab.savedContent,
            path: tab.path,
            version: ++lastVersion,
          };
    textVersions.set(tab.id, entry);
    return {
      name: textsFileName(tab.id),
      version: entry.version,
      texts: () => tabTexts(tab, (text) => hashOf(tab.id, text)),
    };
  }

  function build(state: SessionSource): SessionWrite {
    const open = new Set(state.tabs.map((tab) => tab.id));
    for (const cache of [versions, textVersions, hashes, inkTexts])
      for (const id of cache.keys()) if (!open.has(id)) cache.delete(id);

    const keep = state.settings.restoreSession;
    let tail =
      `],"activeId":${JSON.stringify(keep ? state.activeId : null)}` +
      `,"settings":${JSON.stringify(state.settings)}`;
    if (keep && state.panes.length >= 2) {
      tail +=
        `,"panes":${JSON.stringify(state.panes)}` +
        `,"paneSizes":${JSON.stringify(state.paneSizes)}`;
    }
    const pieces: SessionPiece[] = ['{"tabs":['];
    const texts: TextsPiece[] = [];
    if (keep) {
      state.tabs.forEach((tab, index) => {
        if (index > 0) pieces.push(",");
        pieces.push(tabPiece(tab));
        if (needsTextsFile(tab)) texts.push(textsPiece(tab));
      });
    }
    pieces.push(`${tail}}`);
    return { pieces, texts };
  }

  return { build };
}
