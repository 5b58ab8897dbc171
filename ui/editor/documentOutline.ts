/**
 * The document outline: the headings of a note, read from its syntax tree,
 * with their cleaned text, as a list and as a tree. Front matter holds no
 * headings.
 */
import type { Text } from "@codemirror/state";
import type { Tree, TreeCursor } from "@lezer/common";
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

/**
 * Reads the headings of `doc` from `tree`, a Markdown syntax tree of it, in
 * document order and as many at a time as its caller allows, so a note with
 * tens of thousands of headings never holds the page for long.
 */
export class HeadingReader {
  readonly headings: Heading[] = [];
  private readonly cursor: TreeCursor;
  private readonly skipBefore: number;
  /** Whether the next step enters the current node's children. */
  private enter = true;
  private done = false;

  constructor(
    private readonly doc: Text,
    tree: Tree,
  ) {
    this.cursor = tree.cursor();
    this.skipBefore = frontMatterEnd(doc);
    this.visit();
  }

  /** Reads on until the end or until `deadline` (a `performance.now()` time); true once every heading is read. */
  read(deadline = Infinity): boolean {
    let steps = 0;
    while (!this.done) {
      if (!this.next()) this.done = true;
      else this.visit();
      // The clock is read once per batch of nodes.
      if (++steps % 256 === 0 && performance.now() >= deadline) break;
    }
    return this.done;
  }

  private next(): boolean {
    const { cursor } = this;
    if (this.enter && cursor.firstChild()) return true;
    for (;;) {
      if (cursor.nextSibling()) return true;
      if (!cursor.parent()) return false;
    }
  }

  private visit(): void {
    const { cursor, doc } = this;
    const match = HEADING.exec(cursor.name);
    this.enter = !match && CONTAINERS.has(cursor.name);
    if (!match || cursor.from <= this.skipBefore) return;
    const line = doc.lineAt(cursor.from);
    this.headings.push({
      level: Number(match[1]),
      text: headingText(doc.sliceString(cursor.from, line.to)),
      from: cursor.from,
      lineEnd: line.to,
    });
  }
}

/** The headings of `doc` in document order, from `tree`, a Markdown syntax tree of it. */
export function outlineHeadings(doc: Text, tree: Tree): Heading[] {
  const reader = new HeadingReader(doc, tree);
  reader.read();
  return reader.headings;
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
