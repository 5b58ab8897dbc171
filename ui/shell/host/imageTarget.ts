/**
 * The Markdown form of a local file path as an image target, written so that
 * a Markdown reader gets the same path back.
 */

// A drive letter or a share: a Windows path, whose backslashes are separators.
const WINDOWS_PATH = /^(?:[a-z]:[\\/]|\\\\)/i;
// What a reader would take for a character reference.
const ENTITY_START =
  /&(?=#[0-9]{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]{0,31};)/g;
// Markdown only allows these in a target inside angle brackets.
const NEEDS_BRACKETS = /[\s()<>]/;

/** The image target for `path`: bare, or in angle brackets when it holds white space, parentheses or angle brackets. */
export function imageTarget(path: string): string {
  // Windows separators become forward slashes; a backslash that is part of a
  // file name, `<`, `>` and an `&` that would start a character reference are
  // escaped with a backslash.
  const slashed = WINDOWS_PATH.test(path) ? path.replace(/\\/g, "/") : path;
  const escaped = slashed
    .replace(/[\\<>]/g, "\\$&")
    .replace(ENTITY_START, "\\&");
  return NEEDS_BRACKETS.test(path) ? `<${escaped}>` : escaped;
}
