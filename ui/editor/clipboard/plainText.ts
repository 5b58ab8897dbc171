/** Markdown to the plain text a reader sees: marks, markers and targets removed, code kept as written. */

// Stands for a code span while the marks around it are removed.
const HOLE = "\u0000";

function setCodeAside(markdown: string, spans: string[]): string {
  return markdown.replace(
    /(`+)(?!`)([\s\S]*?[^`])\1(?!`)/g,
    (_all, _ticks, inner: string) => {
      const padded =
        inner.length > 2 && inner.startsWith(" ") && inner.endsWith(" ");
      spans.push(padded ? inner.slice(1, -1) : inner);
      return `${HOLE}${spans.length - 1}${HOLE}`;
    },
  );
}

/**
 * Unwraps `marker` pairs hugging their text; a single marker only where it
 * is real emphasis, never inside a word (`file_name_v2`, `2*3*4`).
 */
function unwrap(text: string, marker: string): string {
  const m = marker.replace(/[*=~]/g, "\\$&");
  if (marker.length > 1)
    return text.replace(
      new RegExp(`${m}(?=\\S)([\\s\\S]*?\\S)${m}`, "g"),
      "$1",
    );
  const pattern = new RegExp(
    `(^|[^\\w${m}])${m}(?=[^\\s${m}])([^\\n]*?[^\\s${m}])${m}(?![\\w${m}])`,
    "g",
  );
  return text.replace(pattern, "$1$2");
}

export function markdownToPlain(markdown: string): string {
  const spans: string[] = [];
  let text = setCodeAside(markdown, spans)
    .replace(/^#{1,6}[ \t]+/gm, "")
    .replace(/^>[ ]?/gm, "")
    .replace(/^([ \t]*)(?:[-*+]|\d+[.)])[ \t]+(?:\[[ xX]\][ \t]+)?/gm, "$1")
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/<\/?u>/g, "");
  for (const marker of ["**", "__", "~~", "=="]) text = unwrap(text, marker);
  for (const marker of ["*", "_"]) text = unwrap(text, marker);
  return text.replace(
    new RegExp(`${HOLE}(\\d+)${HOLE}`, "g"),
    (_all, index: string) => spans[Number(index)] ?? "",
  );
}
