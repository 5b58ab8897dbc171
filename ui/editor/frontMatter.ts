/** Front matter: a block at the very start between `---` and `---` or `...`. */
import type { Text } from "@codemirror/state";

/** Where front matter ends (the end of its closing line), or -1 when there is none. */
export function frontMatterEnd(doc: Text): number {
  if (doc.line(1).text.replace(/^\uFEFF/, "") !== "---") return -1;
  for (let n = 2; n <= doc.lines; n += 1) {
    const line = doc.line(n);
    if (line.text === "---" || line.text === "...") return line.to;
  }
  return -1;
}
