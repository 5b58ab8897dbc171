/**
 * Path arithmetic on the host's POSIX paths. Both separators are accepted
 * (documents written on Windows carry backslashes); results use "/".
 * Nothing here touches the disk.
 */

const SEPARATORS = /[\\/]+/;

/** Joins path segments, resolving "." and ".." lexically. */
export function joinPath(...parts: string[]): string {
  const joined = parts.filter((part) => part !== "").join("/");
  const absolute = /^[\\/]/.test(joined);
  const segments: string[] = [];
  for (const segment of joined.split(SEPARATORS)) {
    if (segment === "" || segment === ".") continue;
    const last = segments[segments.length - 1];
    if (segment !== "..") segments.push(segment);
    else if (last !== undefined && last !== "..") segments.pop();
    // ".." cannot climb above the root of an absolute path.
    else if (!absolute) segments.push(segment);
  }
  const body = segments.join("/");
  if (absolute) return `/${body}`;
  return body === "" ? "." : body;
}

/** The folder holding `path`; "/" for an entry of the root, "" for a bare name. */
export function parentDir(path: string): string {
  const trimmed = path.replace(/(?<=.)[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  if (cut < 0) return "";
  if (cut === 0) return trimmed.slice(0, 1);
  return trimmed.slice(0, cut).replace(/(?<=.)[\\/]+$/, "");
}

/** The last segment of `path`. */
export function baseName(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return trimmed.slice(cut + 1);
}
