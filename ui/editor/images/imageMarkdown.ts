/**
 * One Markdown image as a record and back: `![alt](target "title")`, the
 * layout attributes read from and written into the title.
 */
import {
  readImageTitle,
  writeImageTitle,
  type ImageAttributes,
} from "../imageTitle";

export interface ImageRecord extends ImageAttributes {
  readonly alt: string;
  /** The target as written, without angle brackets (their `\<`, `\>` undone). */
  readonly src: string;
}

// The alt text (escapes honoured), the target in angle brackets or bare with
// balanced parentheses, an optional double-quoted title.
const IMAGE_FORM =
  /^!\[((?:\\[^]|[^\\\]])*)\]\(\s*(<(?:\\[^\n]|[^\\<>\n])*>|(?:\\[^\s]|[^\s()\\]|\((?:\\[^\s]|[^\s()\\])*\))*)(?:\s+"((?:\\[^]|[^"\\])*)")?\s*\)$/;
const PUNCTUATION_ESCAPE = /\\([!-/:-@[-`{-~])/g;
const NEEDS_BRACKETS = /[\s()<>]/;

/** The record of the image Markdown `text`, or null when it is not exactly one image. */
export function readImage(text: string): ImageRecord | null {
  const form = IMAGE_FORM.exec(text);
  if (!form) return null;
  const [, alt = "", target = "", title] = form;
  const src = target.startsWith("<")
    ? target.slice(1, -1).replace(/\\([<>])/g, "$1")
    : target;
  const attributes = readImageTitle(
    (title ?? "").replace(PUNCTUATION_ESCAPE, "$1"),
  );
  return { ...attributes, alt: alt.replace(PUNCTUATION_ESCAPE, "$1"), src };
}

/** Alt text as written between the brackets. */
export function escapeAlt(alt: string): string {
  return alt.replace(/[\\[\]]/g, "\\$&").replace(/\n/g, " ");
}

/** The target as written: bare, or in angle brackets when it needs them. */
export function writeTarget(src: string): string {
  return NEEDS_BRACKETS.test(src)
    ? `<${src.replace(/\n/g, " ").replace(/[<>]/g, "\\$&")}>`
    : src;
}

/** The Markdown of `record`. */
export function writeImage(record: ImageRecord): string {
  const title = writeImageTitle(record);
  const quoted = title === "" ? "" : ` "${title.replace(/["\\]/g, "\\$&")}"`;
  return `![${escapeAlt(record.alt)}](${writeTarget(record.src)}${quoted})`;
}

/** The source to load: the target with its Markdown escapes undone. */
export function imagePath(src: string): string {
  return src.replace(PUNCTUATION_ESCAPE, "$1");
}

/** Whether the two records write the same Markdown. */
export function sameImage(a: ImageRecord, b: ImageRecord): boolean {
  return writeImage(a) === writeImage(b);
}
