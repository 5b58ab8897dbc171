/** The host commands behind kept PDF copies. */
import { invoke, invokeWithPayload } from "../shell/host/transport";

/**
 * Writes `bytes` to the kept copy at `path` unless it already holds exactly
 * them; the host refuses bytes that do not hash to the name. True when written.
 */
export function keepPdfSource(
  path: string,
  bytes: Uint8Array,
): Promise<boolean> {
  return invokeWithPayload("keep_pdf_source", { path }, "data", bytes);
}

/** Deletes a kept copy; one that a window still uses is left alone. */
export function removePdfSource(path: string): Promise<null> {
  return invoke("remove_pdf_source", { path });
}

/** Tells the host which source ids this window's tabs use, so no other window tidies them away. */
export function reportPdfSourcesInUse(ids: readonly string[]): Promise<null> {
  return invoke("pdf_sources_in_use", { ids });
}
