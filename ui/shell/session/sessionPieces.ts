/**
 * A session as pieces: literal JSON text, and each tab's part by a version
 * that changes only when its record does (records are replaced, never
 * mutated). An assembler keeps every tab's part already encoded, so a write
 * re-serialises and re-encodes only the tabs that changed since the last
 * one, and the same assembly runs on the page or in a worker.
 */
import { joinBytes } from "../host/frame";

/**
 * One tab's part of the session: its record's fields (without ink) and, when
 * its ink is unsaved, the ink's JSON. Serialised by the assembler, so that a
 * worker, not the page, pays for escaping large texts.
 */
export interface TabPart {
  readonly fields: object;
  readonly ink?: string;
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
  readonly part?: TabPart;
}

export type SentPiece = string | SentTabPiece;

function tabJson({ fields, ink }: TabPart): string {
  const text = JSON.stringify(fields);
  return ink === undefined ? text : `${text.slice(0, -1)},"ink":${ink}}`;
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

export function createSessionAssembler(): SessionAssembler {
  const encoder = new TextEncoder();
  const parts = new Map<string, { version: number; bytes: Uint8Array }>();

  function tabBytes(piece: TabPiece | SentTabPiece): Uint8Array | null {
    const held = parts.get(piece.id);
    if (held && held.version === piece.version) return held.bytes;
    const part = typeof piece.part === "function" ? piece.part() : piece.part;
    if (part === undefined) return null;
    const bytes = encoder.encode(tabJson(part));
    parts.set(piece.id, { version: piece.version, bytes });
    return bytes;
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
        const bytes = tabBytes(piece);
        if (!bytes) return null;
        chunks.push(bytes);
      }
      for (const id of parts.keys()) if (!present.has(id)) parts.delete(id);
      return joinBytes(chunks);
    },
  };
}
