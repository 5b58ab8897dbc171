/**
 * Source PDFs of PDF canvases: the exact bytes of each PDF a canvas is drawn
 * over, by content id, in memory and as a kept copy in the `pdf-sources`
 * folder of the configuration folder, so that a canvas that was never saved
 * still finds its pages after a restart.
 */
import {
  appConfigDir,
  joinPath,
  pathExists,
  readBinary,
} from "../shell/host/bridge";
import { SOURCE_NOT_FOUND_MESSAGE } from "./format";
import { keepPdfSource } from "./keptSourceHost";
import { hashBytes, keptCopyName } from "./sourceId";

export { hashBytes, keptCopyName };

const bytesById = new Map<string, Uint8Array>();
const loadsById = new Map<string, Promise<Uint8Array>>();

export async function keptSourcesDir(): Promise<string> {
  return joinPath(await appConfigDir(), "pdf-sources");
}

async function keptCopyPath(id: string): Promise<string> {
  return joinPath(await keptSourcesDir(), keptCopyName(id));
}

/**
 * Remembers the bytes at once and keeps a copy on disk in the background
 * (the host refuses bytes that do not hash to the id, and rewrites a copy
 * that does not hold them).
 */
export function putSource(id: string, bytes: Uint8Array): void {
  bytesById.set(id, bytes);
  void keptCopyPath(id)
    .then((path) => keepPdfSource(path, bytes))
    .catch((error: unknown) =>
      console.error("Could not keep a copy of the PDF", error),
    );
}

export function getSource(id: string): Uint8Array | undefined {
  return bytesById.get(id);
}

async function readKeptCopy(id: string): Promise<Uint8Array | null> {
  try {
    const path = await keptCopyPath(id);
    if (!(await pathExists(path))) return null;
    const bytes = await readBinary(path);
    // A copy altered on disk is not the source any more.
    return (await hashBytes(bytes)) === id ? bytes : null;
  } catch (error) {
    console.error("Could not read the kept PDF copy", error);
    return null;
  }
}

async function findSource(
  id: string,
  path?: string | null,
): Promise<Uint8Array> {
  const kept = await readKeptCopy(id);
  if (kept) {
    bytesById.set(id, kept);
    return kept;
  }
  if (path) {
    const carried = await import("./open/sourceFromCanvasFile")
      .then((m) => m.sourceFromCanvasFile(path, id))
      .catch(() => null);
    if (carried) {
      putSource(id, carried);
      return carried;
    }
  }
  throw new Error(SOURCE_NOT_FOUND_MESSAGE);
}

/** The source's bytes: from memory, the kept copy, or the canvas file that carries them. */
export function loadSource(
  id: string,
  path?: string | null,
): Promise<Uint8Array> {
  const known = bytesById.get(id);
  if (known) return Promise.resolve(known);
  let load = loadsById.get(id);
  if (!load) {
    load = findSource(id, path).finally(() => loadsById.delete(id));
    loadsById.set(id, load);
  }
  return load;
}

/** Drops every source in memory that no open tab uses. */
export function forgetSourcesExcept(used: ReadonlySet<string>): void {
  for (const id of [...bytesById.keys()])
    if (!used.has(id)) bytesById.delete(id);
}
