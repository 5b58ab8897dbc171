/**
 * HTML tables written into a note, as exported HTML shows them: rebuilt
 * from their cells and spans alone, so no attribute, handler or element of
 * the note's own markup reaches the exported file.
 */

const SPAN_LIMIT = 1000;

function spanOf(cell: Element, name: string): number {
  const value = Number(cell.getAttribute(name));
  return Number.isInteger(value) && value > 1 ? Math.min(value, SPAN_LIMIT) : 1;
}

/** A cell's inline Markdown: its text, with line breaks kept as `<br>`. */
function cellText(cell: Element): string {
  let text = "";
  const walk = (node: Node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) text += child.textContent ?? "";
      else if (child instanceof Element) {
        if (child.tagName === "BR") text += "<br>";
        else if (child.tagName !== "SCRIPT" && child.tagName !== "STYLE")
          walk(child);
      }
    }
  };
  walk(cell);
  return text.replace(/\s*\n\s*/g, " ").trim();
}

/**
 * The normalised form of an HTML table's source, its cells converted by
 * `inline`, or null when the source holds no table.
 */
export function convertHtmlTable(
  source: string,
  inline: (text: string) => string,
): string | null {
  const doc = new DOMParser().parseFromString(source, "text/html");
  const table = doc.querySelector("table");
  if (!table) return null;
  const rows = [...table.querySelectorAll("tr")].filter(
    (row) => row.closest("table") === table,
  );
  if (rows.length === 0) return null;
  const body = rows
    .map((row) => {
      const cells = [...row.children]
        .filter((cell) => cell.tagName === "TD" || cell.tagName === "TH")
        .map((cell) => {
          const tag = cell.tagName.toLowerCase();
          const colspan = spanOf(cell, "colspan");
          const rowspan = spanOf(cell, "rowspan");
          const spans =
            (colspan > 1 ? ` colspan="${colspan}"` : "") +
            (rowspan > 1 ? ` rowspan="${rowspan}"` : "");
          return `<${tag}${spans}>${inline(cellText(cell))}</${tag}>`;
        });
      return `<tr>${cells.join("")}</tr>`;
    })
    .join("\n");
  return `<table>\n${body}\n</table>`;
}
