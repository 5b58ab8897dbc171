/**
 * A session as pieces: literal JSON text, and each tab's part by a version
 * that changes only when its record does (records are replaced, never
 * mutated). An assembler keeps every tab's part already encoded, so a write
 * re-serialises and re-encodes only the tabs that changed since the last
 * one, and the same assembly runs on the page or in a worker.
 */
import type { InkSegment } from "../../ink/serialize";
import { joinBytes } from "../host/frame";

/**
 * One tab's part of the session: its record's fields (without ink) and, when
 * its ink is unsaved, the ink's session form as segments. Serialised by the
 * assembler, so that a worker, not the page, pays for escaping and joining
 * large texts.
 */
export interface TabPart {
  readonly fields: object;
  readonly ink?: readonly InkSegment[];
}

/** An ink segment as it crosses to a worker: a keyed text only where the worker lacks it. */
export type SentInkSegment =
  string | { readonly key: string; readonly text?: string };

/** A tab part as it crosses to a worker. */
export interface SentTabPart {
  readonly fields: object;
  readonly ink?: readonly SentInkSegment[];
}

export interface TabPiece {
  readonly id: string;
  readonly version: number;
  /** Read only when the assembler does not hold this version. */
  readonly part: () => TabPart;
}

export type SessionPiece = string | TabPiece;

/** A tab piece as it crosses to a worker: its part only when it is new there. */
export interface SentTabPiece {
  readonly id: string;
  readonly version: number;
  readonly part?: SentTabPart;
}

export type SentPiece = string | SentTabPiece;

/**
 * The ink segments with the texts of keys in `held` left out (each text
 * crosses once), and the keys they name.
 */
export function sentInkSegments(
  segments: readonly InkSegment[],
  held: ReadonlySet<string>,
): { segments: SentInkSegment[]; keys: Set<string> } {
  const keys = new Set<string>();
  const sent = segments.map((segment): SentInkSegment => {
    if (typeof segment === "string") return segment;
    const known = held.has(segment.key) || keys.has(segment.key);
    keys.add(segment.key);
    return known ? { key: segment.key } : segment;
  });
  return { segments: sent, keys };
}

export interface SessionAssembler {
  /** Whether the part of this tab version is held. */
  holds(id: string, version: number): boolean;
  /**
   * The UTF-8 bytes of the pieces after `prefix`, or null when a tab part is
   * neither given nor held. Parts of tabs not among the pieces are dropped.
   */
  assemble(
    pieces: readonly (SessionPiece | SentPiece)[],
    prefix?: Uint8Array,
  ): Uint8Array<ArrayBuffer> | null;
}

interface HeldPart {
  readonly version: number;
  readonly chunks: readonly Uint8Array[];
  /** The tab's ink texts by key, encoded. */
  readonly ink: ReadonlyMap<string, Uint8Array>;
}

export function createSessionAssembler(): SessionAssembler {
  const encoder = new TextEncoder();
  const parts = new Map<string, HeldPart>();

  /** The part's bytes, taking ink texts from the tab's last part where they are left out. */
  function encodePart(
    { fields, ink }: SentTabPart,
    last: HeldPart | undefined,
  ): Omit<HeldPart, "version"> | null {
    const text = JSON.stringify(fields);
    if (ink === undefined)
      return { chunks: [encoder.encode(text)], ink: new Map() };
    const chunks: Uint8Array[] = [
      encoder.encode(`${text.slice(0, -1)},"ink":`),
    ];
    const texts = new Map<string, Uint8Array>();
    for (const segment of ink) {
      if (typeof segment === "string") {
        chunks.push(encoder.encode(segment));
        continue;
      }
      const bytes =
        texts.get(segment.key) ??
        last?.ink.get(segment.key) ??
        (segment.text === undefined ? undefined : encoder.encode(segment.text));
      if (!bytes) return null;
      texts.set(segment.key, bytes);
      chunks.push(bytes);
    }
    chunks.push(encoder.encode("}"));
    return { chunks, ink: texts };
  }

  function tabChunks(
    piece: TabPiece | SentTabPiece,
  ): readonly Uint8Array[] | null {
    const held = parts.get(piece.id);
    if (held && held.version === piece.version) return held.chunks;
    const part = typeof piece.part === "function" ? piece.part() : piece.part;
    if (part === undefined) return null;
    const encoded = encodePart(part, held);
    if (!encoded) return null;
    parts.set(piece.id, { version: piece.version, ...encoded });
    return encoded.chunks;
  }

  return {
    holds(id, version) {
      return parts.get(id)?.version === version;
    },
    assemble(pieces, prefix) {
      const chunks: Uint8Array[] = prefix ? [prefix] : [];
      const present = new Set<string>();
      for (const piece of pieces) {
        if (typeof piece === "string") {
          chunks.push(encoder.encode(piece));
          continue;
        }
        present.add(piece.id);
        const tab = tabChunks(piece);
        if (!tab) return null;
        for (const chunk of tab) chunks.push(chunk);
      }
      for (const id of parts.keys()) if (!present.has(id)) parts.delete(id);
      return joinBytes(chunks);
    },
  };
}
