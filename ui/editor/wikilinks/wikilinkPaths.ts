/**
 * Paths as document links see them: slashes only, compared without case, a
 * document extension optional. A path starting with two slashes is a network
 * path and never a link's destination.
 */

export const DOC_EXTENSIONS = [".md", ".markdown", ".mdown", ".mkd", ".txt"];
const DOC_EXTENSION = /\.(md|markdown|mdown|mkd|txt)$/i;
const DRIVE = /^[A-Za-z]:\//;

export function slashes(path: string): string {
  return path.replace(/\\/g, "/");
}

/** The key a path is compared by. */
export function pathKey(path: string): string {
  return slashes(path).toLowerCase();
}

export function samePath(a: string, b: string): boolean {
  return pathKey(a) === pathKey(b);
}

export function hasDocExtension(path: string): boolean {
  return DOC_EXTENSION.test(path);
}

/** The page name: slashes only, no document extension, lower case. */
export function pageName(text: string): string {
  return slashes(text).replace(DOC_EXTENSION, "").toLowerCase();
}

export function isNetworkPath(path: string): boolean {
  return slashes(path).startsWith("//");
}

export function isAbsolutePath(path: string): boolean {
  const p = slashes(path);
  return DRIVE.test(p) || (p.startsWith("/") && !p.startsWith("//"));
}

/** The folder of a path (without its trailing slash); "" for a bare name. */
export function folderOf(path: string): string {
  const p = slashes(path);
  const cut = p.lastIndexOf("/");
  if (cut < 0) return "";
  return cut === 0 ? "/" : p.slice(0, cut);
}

export function fileNameOf(path: string): string {
  const p = slashes(path);
  return p.slice(p.lastIndexOf("/") + 1);
}

export function joinFolder(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

/**
 * Drops `.` segments and repeated slashes; `..` removes the segment before
 * it but never climbs above the root.
 */
export function normalisePath(path: string): string {
  const p = slashes(path);
  const drive = DRIVE.exec(p)?.[0];
  const root = drive ?? (p.startsWith("/") ? "/" : "");
  const parts: string[] = [];
  for (const part of p.slice(root.length).split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return root + parts.join("/");
}

/** Whether `path` lies inside `folder` (at any depth), compared without case. */
export function insideFolder(path: string, folder: string): boolean {
  const f = pathKey(normalisePath(folder));
  const p = pathKey(normalisePath(path));
  return p.startsWith(f.endsWith("/") ? f : `${f}/`);
}

/**
 * The paths a link target may name, in the order they are tried: the target
 * against `base` (or as it is when absolute), normalised; with each document
 * extension appended when it has none. Empty when no path can come of it.
 */
export function candidatePaths(target: string, base: string | null): string[] {
  const t = slashes(target.trim());
  if (t === "" || t.startsWith("//")) return [];
  let path: string;
  if (isAbsolutePath(t)) path = t;
  else {
    if (!base || isNetworkPath(base)) return [];
    path = joinFolder(slashes(base), t);
  }
  const normal = normalisePath(path);
  if (!isAbsolutePath(normal) || /^([A-Za-z]:)?\/$/.test(normal)) return [];
  if (hasDocExtension(normal)) return [normal];
  return DOC_EXTENSIONS.map((extension) => normal + extension);
}
