/**
 * `session.json` on disk: read once at start, rewritten by the session
 * writer. A file that cannot be read or understood is moved aside under a
 * dated name before anything new is written, so one torn or foreign file
 * never costs the user the unsaved buffers it may still hold.
 */
import {
  appConfigDir,
  isMainWindow,
  joinPath,
  pathExists,
  readText,
  renameFile,
} from "../host/bridge";
import type { SessionPiece } from "./sessionPieces";
import { createSessionSender, type SessionSender } from "./sessionSender";

export const SESSION_FILE = "session.json";

async function sessionPath(): Promise<string> {
  return joinPath(await appConfigDir(), SESSION_FILE);
}

/** "session.unreadable-20261213-195800.json": sorts by date, never read back. */
export function asideName(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  const stamp =
    `${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}-` +
    `${pad(now.getHours())}${pad(now.getMinutes())}${pad(now.getSeconds())}`;
  return `session.unreadable-${stamp}.json`;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

async function moveAside(path: string): Promise<void> {
  try {
    await renameFile(path, asideName(new Date()));
  } catch (error) {
    console.error("Could not move the unreadable session aside", error);
  }
}

/**
 * The session object, or null: in other windows, without a file, and for a
 * file that is unreadable, not JSON or not an object (that one is moved aside).
 */
export async function loadSessionFile(): Promise<Record<
  string,
  unknown
> | null> {
  if (!isMainWindow) return null;
  let path: string;
  try {
    path = await sessionPath();
    if (!(await pathExists(path))) return null;
  } catch (error) {
    console.error("Failed to read session", error);
    return null;
  }
  try {
    const value: unknown = JSON.parse(await readText(path));
    if (isRecord(value)) return value;
  } catch {
    // Torn, foreign or not text: handled below like a wrong shape.
  }
  await moveAside(path);
  return null;
}

let sender: SessionSender | null = null;

/** Replaces `session.json` with the pieces (atomically, through the host); rejects on failure. */
export async function writeSessionFile(
  pieces: readonly SessionPiece[],
): Promise<void> {
  const path = await sessionPath();
  sender ??= createSessionSender();
  await sender.send(path, pieces);
}
