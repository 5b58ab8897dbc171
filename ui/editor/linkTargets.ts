/** What following a link target means: a heading in this note, another note, or a web address. */

export type LinkAction =
  | { readonly kind: "heading"; readonly slug: string }
  | { readonly kind: "document"; readonly path: string }
  | { readonly kind: "url"; readonly url: string };

const SCHEME = /^[a-z0-9+.-]+:/i;
const NOTE = /^([^#]*\.(?:md|markdown|mdown|mkd|txt))(?:#.*)?$/i;
const OPENED_SCHEMES = new Set(["http:", "https:", "mailto:"]);
// Paths on this machine or a share: never handed to the opener as web addresses.
const LOCAL_PATH = /^(?:[a-z]:|[/\\]|\.\.?[/\\])/i;
const HOST_NAME = /^(?:[a-z0-9-]+\.)+([a-z]{2,})(?::\d+)?(?:([/?#])[^\s]*)?$/i;
// A bare file name such as "report.pdf" is a file beside the note, not a host.
const FILE_EXTENSIONS = new Set([
  "pdf",
  "png",
  "jpg",
  "jpeg",
  "gif",
  "svg",
  "webp",
  "bmp",
  "html",
  "htm",
  "doc",
  "docx",
  "xls",
  "xlsx",
  "ppt",
  "pptx",
  "rtf",
  "csv",
  "json",
]);

function decode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** A heading's anchor: lower case, only letters, digits, spaces, `_` and `-`, spaces to dashes. */
export function headingSlug(text: string): string {
  return text
    .toLowerCase()
    .trim()
    .replace(/[^\p{L}\p{N}\s_-]/gu, "")
    .replace(/\s+/g, "-");
}

/** `target` resolved against the folder of `docPath`; null when it escapes or is absolute. */
export function resolveNotePath(
  target: string,
  docPath: string,
): string | null {
  if (/^(?:[a-z]:|[/\\])/i.test(target)) return null;
  const separator =
    docPath.includes("\\") && !docPath.includes("/") ? "\\" : "/";
  const segments = docPath.split(/[/\\]/).slice(0, -1);
  for (const segment of target.split(/[/\\]/)) {
    if (segment === "." || segment === "") continue;
    if (segment === "..") {
      // The first segment is the root or drive; nothing climbs above it.
      if (segments.length <= 1) return null;
      segments.pop();
    } else segments.push(segment);
  }
  return segments.join(separator);
}

/** A link target naming another note: no scheme, one of the note extensions. */
export function isNoteTarget(target: string): boolean {
  return !SCHEME.test(target) && NOTE.test(target);
}

/** Whether a target without a scheme reads as a web host, optionally with a path. */
function looksLikeHost(target: string): boolean {
  const host = HOST_NAME.exec(target);
  if (!host?.[1]) return false;
  return host[2] !== undefined || !FILE_EXTENSIONS.has(host[1].toLowerCase());
}

/** The action for a link target, or null when it must not be followed. */
export function linkAction(
  target: string,
  docPath: string | null,
): LinkAction | null {
  if (target === "") return null;
  if (target.startsWith("#"))
    return { kind: "heading", slug: decode(target.slice(1)).toLowerCase() };
  const scheme = SCHEME.exec(target)?.[0].toLowerCase();
  if (scheme !== undefined)
    return OPENED_SCHEMES.has(scheme) ? { kind: "url", url: target } : null;
  const note = NOTE.exec(target)?.[1];
  if (note !== undefined) {
    if (docPath === null) return null;
    const path = resolveNotePath(decode(note), docPath);
    return path === null ? null : { kind: "document", path };
  }
  if (LOCAL_PATH.test(target) || !looksLikeHost(target)) return null;
  return { kind: "url", url: `https://${target}` };
}

// C0 and C1 control characters, DEL included.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;
const DRIVE_PATH = /^[a-z]:[\\/]/i;
const WEB_WITH_HOST = /^https?:\/\/[^/\\?#\s]/i;
// A local file URL: a drive letter, or on this system an absolute path (a
// single slash after the three); never a file on another host.
const LOCAL_FILE_URL = /^file:\/\/\/(?:[a-z]:\/|[^/\\])/i;
const DATA_IMAGE = /^data:image\/[a-z0-9.+-]+[;,]/i;

/**
 * The `href` for a Markdown link target, or null when it must not become a
 * live link: only web addresses with a host, mail, local files and
 * relative paths pass; a drive-letter path becomes a `file:///` URL.
 */
export function allowedLinkTarget(target: string): string | null {
  if (target === "" || target.trim() !== target || CONTROL.test(target))
    return null;
  if (/^[\\/]{2}/.test(target)) return null;
  if (DRIVE_PATH.test(target)) return `file:///${target.replace(/\\/g, "/")}`;
  const scheme = SCHEME.exec(target)?.[0].toLowerCase();
  if (scheme === undefined) return target;
  if (scheme === "http:" || scheme === "https:")
    return WEB_WITH_HOST.test(target) ? target : null;
  if (scheme === "mailto:") return target;
  if (scheme === "file:") return LOCAL_FILE_URL.test(target) ? target : null;
  return null;
}

/** The `src` for a Markdown image source, or null: image data URIs, else the link rule. */
export function allowedImageSource(source: string): string | null {
  if (DATA_IMAGE.test(source)) return CONTROL.test(source) ? null : source;
  return allowedLinkTarget(source);
}
