/**
 * Where tables stand in the note: a GFM pipe table, or an HTML block that
 * opens with `<table` and ends at its matching `</table>`, each followed by
 * its size comment line when there is one.
 */
import type { Text } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";
import { isSizeComment } from "./sizeComment";
import { startsHtmlTable } from "./tableSource";

export interface TableRange {
  readonly from: number;
  readonly to: number;
}

const TAG = /<(\/?)table\b[^>]*>?/gi;

/** The range after the table's last line: its size comment line joins it. */
function withSizeComment(
  doc: Text,
  lastLine: number,
  from: number,
): TableRange {
  const last = doc.line(lastLine);
  if (lastLine < doc.lines) {
    const next = doc.line(lastLine + 1);
    if (isSizeComment(next.text)) return { from, to: next.to };
  }
  return { from, to: last.to };
}

/**
 * The lines of an HTML table from `first`: up to the line holding the
 * matching `</table>`. Null when the widget could not write the table back
 * whole: a nested table, text after `</table>` on its line, a blank line
 * before it, or no end before `limit`.
 */
function htmlTableEnd(doc: Text, first: number, limit: number): number | null {
  let depth = 0;
  for (let n = first; n <= Math.min(limit, doc.lines); n += 1) {
    const text = doc.line(n).text;
    if (text.trim() === "") return null;
    for (const match of text.matchAll(TAG)) {
      if (match[1] === "") {
        depth += 1;
        if (depth > 1) return null;
      } else {
        depth -= 1;
        if (depth < 0) return null;
        if (depth === 0) {
          const rest = text.slice((match.index ?? 0) + match[0].length);
          return rest.trim() === "" ? n : null;
        }
      }
    }
  }
  return null;
}

/** The table a top-level node stands for, or null. */
export function tableRangeOf(doc: Text, node: SyntaxNode): TableRange | null {
  const first = doc.lineAt(node.from);
  if (node.name === "Table") {
    if (first.from !== node.from) return null;
    return withSizeComment(doc, doc.lineAt(node.to).number, first.from);
  }
  if (node.name !== "HTMLBlock" || !startsHtmlTable(first.text)) return null;
  const limit = doc.lineAt(node.to).number;
  const last = htmlTableEnd(doc, first.number, limit);
  return last === null ? null : withSizeComment(doc, last, first.from);
}
