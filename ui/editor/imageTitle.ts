/**
 * The title of a Markdown image: the user's own title, or, when it starts
 * with `quillory-`, items `key:value` separated by `;` that carry the image's
 * attributes. Only what rendered text needs is read here.
 */

export interface ImageTitle {
  /** The user's title; empty when none. */
  readonly title: string;
  /** The stored frame width in px, when valid. */
  readonly width?: number;
}

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function readImageTitle(raw: string): ImageTitle {
  if (!raw.startsWith("quillory-")) return { title: raw };
  let title = "";
  let width: number | undefined;
  for (const item of raw.split(";")) {
    const colon = item.indexOf(":");
    if (colon < 0) continue;
    const key = item.slice(0, colon).trim();
    const value = item.slice(colon + 1).trim();
    if (key === "quillory-title") title = decoded(value);
    else if (key === "quillory-width") {
      const number = Number(value);
      if (
        value !== "" &&
        Number.isFinite(number) &&
        number >= 32 &&
        number <= 4096
      )
        width = Math.round(number);
    }
  }
  return width === undefined ? { title } : { title, width };
}
