/** What following a link target means: a heading in this note, another note, or a web address. */

export type LinkAction =
  | { readonly kind: "heading"; readonly slug: string }
  | { readonly kind: "document"; readonly path: string }
  | { readonly kind: "url"; readonly url: string };

const SCHEME = /^[a-z0-9+.-]+:/i;
const NOTE = /^([^#]*\.(?:md|markdown|txt))(?:#.*)?$/i;
const OPENED_SCHEMES = new Set(["http:", "https:", "mailto:"]);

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

/** The action for a link target, or null when it must not be followed. */
export function linkAction(
  target: string,
  docPath: string | null,
): LinkAction | null {
  if (target === "") return null;
  if (target.startsWith("#"))
    return { kind: "heading", slug: decode(target.slice(1)).toLowerCase() };
  const note = NOTE.exec(target);
  if (!SCHEME.test(target) && note?.[1] !== undefined) {
    if (docPath === null) return null;
    const path = resolveNotePath(decode(note[1]), docPath);
    return path === null ? null : { kind: "document", path };
  }
  const url = SCHEME.test(target) ? target : `https://${target}`;
  const scheme = /^[a-z0-9+.-]+:/i.exec(url)?.[0].toLowerCase() ?? "";
  return OPENED_SCHEMES.has(scheme) ? { kind: "url", url } : null;
}
