/** Which PDF links become clickable: web and mail addresses only. */

const OPENABLE = /^(?:https?|mailto):/i;
// Browsers drop tabs and line breaks inside addresses, so "java\nscript:" would run as script.
const CONTROL = /[\u0000-\u001f\u007f]/;

/** The address to hand to the system opener, or null when the link gets no anchor. */
export function openableLink(url: unknown): string | null {
  if (typeof url !== "string") return null;
  const trimmed = url.trim();
  return OPENABLE.test(trimmed) && !CONTROL.test(trimmed) ? trimmed : null;
}
