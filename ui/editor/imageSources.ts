/**
 * Where an image of a note is loaded from: web and in-memory sources as
 * written, local paths (absolute, or relative to the note's folder) through
 * the host's asset protocol.
 */
import { assetUrl } from "../shell/host/transport";
import { joinPath, parentDir } from "../shell/host/paths";

const AS_WRITTEN = /^(?:https?|data|asset|blob):/i;
const ABSOLUTE = /^(?:[a-z]:[\\/]|[\\/])/i;
const FILE_URL = /^file:\/\/\//i;
// Two separators in any mix start a network share, which is never touched.
const SHARE = /^[\\/]{2}/;

function decoded(text: string): string {
  try {
    return decodeURI(text);
  } catch {
    return text;
  }
}

/**
 * The URL to load the image source `source` of the note at `docPath` (null
 * while unsaved), or null for a source that must not be loaded.
 */
export function resolveImageSource(
  source: string,
  docPath: string | null,
): string | null {
  if (SHARE.test(source)) return null;
  if (AS_WRITTEN.test(source)) return source;
  let path = source;
  if (FILE_URL.test(source)) {
    path = decoded(source.slice("file://".length));
    // "/C:/x" is the path "C:/x".
    if (/^\/[a-z]:\//i.test(path)) path = path.slice(1);
  }
  if (SHARE.test(path)) return null;
  if (!ABSOLUTE.test(path)) {
    if (!docPath) return source;
    path = joinPath(parentDir(docPath), path);
  }
  return assetUrl(path);
}
