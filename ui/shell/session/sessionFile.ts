/**
 * The session on disk: `session.json` and the folder of tabs' texts files,
 * read once at start and rewritten by the session writer. Anything that
 * cannot be read as it stood is kept aside under a name the host picks so
 * that it cannot collide, and the user is told where: a file that is not a
 * session at all (or a folder in its place) is moved aside with the texts
 * it points to; a session that was read only in part is copied aside before
 * the first write replaces it.
 */
import {
  appConfigDir,
  isMainWindow,
  joinPath,
  pathExists,
  readText,
} from "../host/bridge";
import { invoke } from "../host/transport";
import { noteKeptAside } from "./sessionNotices";
import {
  createSessionSender,
  type SessionPlace,
  type SessionSender,
  type SessionWrite,
} from "./sessionSender";
import { parseTabTexts, TEXTS_FOLDER, type TabTexts } from "./tabTexts";

export const SESSION_FILE = "session.json";

async function sessionPlace(): Promise<SessionPlace> {
  const folder = await appConfigDir();
  return {
    session: joinPath(folder, SESSION_FILE),
    textsFolder: joinPath(folder, TEXTS_FOLDER),
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Moves (or copies) an entry of the configuration folder aside as
 * "<name>.unreadable-<date>-<time>-<n>"; the user is told its new path.
 */
async function keepAside(path: string, copy: boolean): Promise<void> {
  try {
    noteKeptAside(await invoke<string>("set_aside", { path, copy }));
  } catch (error) {
    console.error("Could not keep the unreadable session aside", error);
  }
}

/** A session read from disk, with what start-up needs to read the rest of it. */
export interface LoadedSession {
  readonly value: Record<string, unknown>;
  /** The texts of a tab's texts file; null (and the file kept aside) when unreadable. */
  readTexts(name: string): Promise<TabTexts | null>;
  /** Moves a texts file aside (its tab could not be read). */
  keepTextsAside(name: string): Promise<void>;
  /** Copies `session.json` aside as it was read, once. */
  keepCopy(): Promise<void>;
}

function loaded(
  place: SessionPlace,
  value: Record<string, unknown>,
): LoadedSession {
  let copied: Promise<void> | null = null;
  return {
    value,
    async readTexts(name) {
      const path = joinPath(place.textsFolder, name);
      try {
        const texts = parseTabTexts(JSON.parse(await readText(path)));
        if (texts) return texts;
      } catch {
        // Missing, torn or foreign: kept aside below when it exists.
      }
      if (await pathExists(path).catch(() => false))
        await keepAside(path, false);
      return null;
    },
    async keepTextsAside(name) {
      const path = joinPath(place.textsFolder, name);
      if (await pathExists(path).catch(() => false))
        await keepAside(path, false);
    },
    keepCopy() {
      copied ??= keepAside(place.session, true);
      return copied;
    },
  };
}

/**
 * The session, or null: in other windows, without a file, and for a file
 * that is unreadable, not JSON or not an object (that one is moved aside).
 */
export async function loadSessionFile(): Promise<LoadedSession | null> {
  if (!isMainWindow) return null;
  let place: SessionPlace;
  try {
    place = await sessionPlace();
    if (!(await pathExists(place.session))) return null;
  } catch (error) {
    console.error("Failed to read session", error);
    return null;
  }
  try {
    const value: unknown = JSON.parse(await readText(place.session));
    if (isRecord(value)) return loaded(place, value);
  } catch {
    // Torn, foreign, not text or not a file: handled below like a wrong shape.
  }
  await keepAside(place.session, false);
  // The texts it named go with it, so that no later write tidies them away.
  if (await pathExists(place.textsFolder).catch(() => false))
    await keepAside(place.textsFolder, false);
  return null;
}

let sender: SessionSender | null = null;

/** Writes the session (each file atomically, through the host); rejects on failure. */
export async function writeSessionFile(write: SessionWrite): Promise<void> {
  const place = await sessionPlace();
  sender ??= createSessionSender();
  await sender.send(place, write);
}
