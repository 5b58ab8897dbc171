/**
 * Source PDFs of PDF canvases: the exact bytes in memory by content id, and
 * a kept copy of each under the configuration folder so that a canvas that
 * was never saved still finds its pages after a restart.
 */
import {
  appConfigDir,
  ensureDir,
  pathExists,
  readBinary,
  writeBinary,
} from "../shell/host/bridge";
import { joinPath } from "../shell/host/paths";
import { SOURCE_NOT_FOUND_MESSAGE } from "./format";
import { hashBytes, SOURCE_ID } from "./sourceId";
import { importCanvasPdf } from "./open/importCanvasPdf";

export { hashBytes } from "./sourceId";

export const KEPT_COPY_FOLDER = "pdf-sources";

const bytesById = new Map<string, Uint8Array>();
const loading = new Map<string, Promise<Uint8Array>>();

/** The kept copy's path; an id that is not of the hash form is refused rather than put into a path. */
async function keptCopyPath(id: string): Promise<string> {
  if (!SOURCE_ID.test(id)) throw new Error(SOURCE_NOT_FOUND_MESSAGE);
  return joinPath(await appConfigDir(), KEPT_COPY_FOLDER, `${id}.pdf`);
}

async function writeKeptCopy(id: string, bytes: Uint8Array): Promise<void> {
  const path = await keptCopyPath(id);
  if (await pathExists(path)) return;
  await ensureDir(joinPath(await appConfigDir(), KEPT_COPY_FOLDER));
  await writeBinary(path, bytes);
}

/**
 * Remembers the bytes of a source at once and writes its kept copy in the
 * background. The caller has checked that the bytes hash to `id`.
 */
export function putSource(id: string, bytes: Uint8Array): void {
  if (!bytesById.has(id)) bytesById.set(id, bytes);
  writeKeptCopy(id, bytes).catch((error: unknown) =>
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
    return (await hashBytes(bytes)) === id ? bytes : null;
  } catch (error) {
    console.error("Could not read the kept PDF copy", error);
    return null;
  }
}

async function readFromCanvasFile(path: string): Promise<void> {
  try {
    await importCanvasPdf(await readBinary(path));
  } catch {
    // The canvas file may be gone or replaced: the source is then missing.
  }
}

async function load(id: string, path?: string | null): Promise<Uint8Array> {
  const kept = await readKeptCopy(id);
  if (kept) {
    bytesById.set(id, kept);
    return kept;
  }
  if (path) await readFromCanvasFile(path);
  const found = bytesById.get(id);
  if (found) return found;
  throw new Error(SOURCE_NOT_FOUND_MESSAGE);
}

/** The bytes of a source from memory, its kept copy or the saved canvas file at `path`. */
export function loadSource(
  id: string,
  path?: string | null,
): Promise<Uint8Array> {
  const inMemory = bytesById.get(id);
  if (inMemory) return Promise.resolve(inMemory);
  let pending = loading.get(id);
  if (!pending) {
    pending = load(id, path).finally(() => loading.delete(id));
    loading.set(id, pending);
  }
  return pending;
}
