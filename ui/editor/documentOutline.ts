/**
 * The document outline: the headings of a note, read from its syntax tree,
 * with their cleaned text, as a list and as a tree. Front matter holds no
 * headings.
 */
import type { Text } from "@codemirror/state";
import type { Tree } from "@lezer/common";
import { frontMatterEnd } from "./frontMatter";

export interface Heading {
  readonly level: number;
  readonly text: string;
  /** Where the heading starts, and where its line ends. */
  readonly from: number;
  readonly lineEnd: number;
}

export interface OutlineNode {
  readonly heading: Heading;
  readonly children: readonly OutlineNode[];
}

const HEADING = /^ATXHeading([1-6])$/;
/** Blocks that may hold headings; every other block is skipped whole. */
const CONTAINERS = new Set([
  "Document",
  "Blockquote",
  "BulletList",
  "OrderedList",
  "ListItem",
]);

/** A heading line's visible text: marks, link syntax, tags, escapes and emphasis removed. */
export function headingText(line: string): string {
  return line
    .replace(/^\s*#{1,6}(?=\s|$)\s*/, "")
    .replace(/(?:^|\s+)#+\s*$/, "")
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/!?\[([^\]]*)\]\[[^\]]*\]/g, "$1")
    .replace(/<[^>]+>/g, "")
    .replace(/\\([!-/:-@[-`{-~])/g, "$1")
    .replace(/[*_`~]/g, "")
    .trim();
}

/** The headings of `doc` in document order, from `tree`, a Markdown syntax tree of it. */
export function outlineHeadings(doc: Text, tree: Tree): Heading[] {
  const headings: Heading[] = [];
  const skipBefore = frontMatterEnd(doc);
  tree.iterate({
    enter(node) {
      const match = HEADING.exec(node.name);
      if (match) {
        if (node.from > skipBefore) {
          const line = doc.lineAt(node.from);
          headings.push({
            level: Number(match[1]),
            text: headingText(doc.sliceString(node.from, line.to)),
            from: node.from,
            lineEnd: line.to,
          });
        }
        return false;
      }
      return CONTAINERS.has(node.name);
    },
  });
  return headings;
}

/** Each heading under the nearest preceding one of a lower level. */
export function outlineTree(headings: readonly Heading[]): OutlineNode[] {
  interface Open {
    readonly heading: Heading;
    readonly children: OutlineNode[];
  }
  const roots: Open[] = [];
  const stack: Open[] = [];
  for (const heading of headings) {
    const node: Open = { heading, children: [] };
    while (
      stack.length > 0 &&
      (stack[stack.length - 1] as Open).heading.level >= heading.level
    )
      stack.pop();
    const parent = stack[stack.length - 1];
    (parent ? parent.children : roots).push(node);
    stack.push(node);
  }
  return roots;
}
