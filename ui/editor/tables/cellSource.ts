/**
 * A cell being edited shows its source with the syntax characters visible;
 * these functions read that source back from the cell's DOM and map caret
 * positions between the source and the DOM. Text nodes count their length;
 * an element standing for a piece of source (formula, image, cell line
 * break) counts its `data-source`; a line break the browser added counts 0.
 */
import { renderInline, type InlineOptions } from "../inlineMarkdown";

const BREAK_SOURCE = "<br>";

/** How much source `node` stands for, and whether its inside is opaque. */
function sourceOf(node: Node): { text: string; atomic: boolean } | null {
  if (node.nodeType === 3)
    return { text: node.textContent ?? "", atomic: true };
  if (!(node instanceof Element)) return { text: "", atomic: true };
  if (node.tagName === "BR")
    return {
      text: node.hasAttribute("data-cell-break")
        ? (node.getAttribute("data-source") ?? BREAK_SOURCE)
        : "",
      atomic: true,
    };
  const source = node.getAttribute("data-source");
  return source !== null ? { text: source, atomic: true } : null;
}

/** The cell's source rebuilt from its DOM; a line feed the browser typed becomes `<br>`. */
export function readCellSource(cell: Element): string {
  let out = "";
  const walk = (node: Node) => {
    const own = sourceOf(node);
    if (own) out += own.text;
    else for (const child of node.childNodes) walk(child);
  };
  for (const child of cell.childNodes) walk(child);
  return out.replace(/\r?\n/g, BREAK_SOURCE);
}

/** The source offset of the DOM position (node, offset) inside `cell`. */
export function sourceOffsetAt(
  cell: Element,
  node: Node,
  offset: number,
): number {
  let count = 0;
  let done = false;
  const walk = (current: Node) => {
    if (done) return;
    if (current === node && current.nodeType === 3) {
      count += offset;
      done = true;
      return;
    }
    if (current === node) {
      for (let i = 0; i < offset && i < current.childNodes.length; i += 1)
        walk(current.childNodes[i]!);
      done = true;
      return;
    }
    const own = sourceOf(current);
    if (own) {
      if (own.atomic && current.contains(node) && current !== node) {
        count += own.text.length;
        done = true;
        return;
      }
      count += own.text.length;
      return;
    }
    for (const child of current.childNodes) {
      walk(child);
      if (done) return;
    }
  };
  walk(cell);
  return count;
}

/** The DOM position standing at source offset `target` inside `cell`. */
export function domPositionAt(
  cell: Element,
  target: number,
): { node: Node; offset: number } {
  let count = 0;
  let found: { node: Node; offset: number } | null = null;
  const walk = (current: Node) => {
    for (const child of current.childNodes) {
      if (found) return;
      const own = sourceOf(child);
      if (!own) {
        walk(child);
        continue;
      }
      const length = own.text.length;
      if (child.nodeType === 3 && count + length >= target) {
        found = { node: child, offset: target - count };
        return;
      }
      count += length;
      if (count >= target && length > 0) {
        const parent = child.parentNode!;
        found = {
          node: parent,
          offset: [...parent.childNodes].indexOf(child as ChildNode) + 1,
        };
        return;
      }
    }
  };
  walk(cell);
  return found ?? { node: cell, offset: cell.childNodes.length };
}

/** Fills `cell` with `source` in rendered or source form. */
export function renderCell(
  cell: HTMLElement,
  source: string,
  sourceForm: boolean,
  inline: InlineOptions = {},
) {
  cell.innerHTML = renderInline(source, sourceForm, inline);
  // A caret cannot stand on an empty last line without a break of its own.
  if (/<br\s*\/?>$/i.test(source)) cell.append(document.createElement("br"));
}
