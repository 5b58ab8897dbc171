/**
 * The block at the caret (heading, paragraph, list item, code, quote) and the
 * block options that act on it: turn into, before, after, duplicate, delete.
 * Each action returns a transaction spec, so menus and keys apply it alike.
 */
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";

export type BlockKind =
  "heading" | "paragraph" | "bullets" | "ordered" | "task" | "code" | "quote";

export interface Block {
  readonly from: number;
  readonly to: number;
  /** 1 to 6 for headings, 0 otherwise. */
  readonly level: number;
  readonly kind: BlockKind;
}

/** What a block can be turned into. */
export type BlockTarget =
  | { readonly heading: number }
  | { readonly list: "ordered" | "bullets" | "task" }
  | "body";

const HEADING_NAMES = [
  "Title",
  "Subtitle",
  "Heading",
  "Subheading",
  "Section",
  "Subsection",
];

/** The name of a heading level; 0 is body text. */
export function levelName(level: number): string {
  if (level === 0) return "Body";
  return HEADING_NAMES[level - 1] ?? `Heading ${level}`;
}

const LIST_MARK = /^(\s*)([-*+]|\d+[.)])(\s+|$)(\[[ xX]\](?:\s|$))?/;
const HEADING_LINE = /^ {0,3}(#{1,6})(?:\s|$)/;
// Lines that start a block of their own and so end a paragraph.
const BLOCK_START = /^\s*(?:#{1,6}(?:\s|$)|[-*+]\s|\d+[.)]\s|>|```|~~~|\|)/;

/** The tree parsed at least to `upTo`; usually there already, since the caret is in view. */
function treeOf(state: EditorState, upTo: number) {
  return ensureSyntaxTree(state, upTo, 50) ?? syntaxTree(state);
}

function blockOfNode(state: EditorState, node: SyntaxNode): Block | null {
  const { name } = node;
  const heading = /^(?:ATX|Setext)Heading(\d)$/.exec(name);
  if (heading)
    return {
      from: node.from,
      to: node.to,
      level: Number(heading[1]),
      kind: "heading",
    };
  if (name === "ListItem") {
    const first = state.doc.sliceString(
      node.from,
      state.doc.lineAt(node.from).to,
    );
    const mark = LIST_MARK.exec(first);
    const kind: BlockKind = mark?.[4]
      ? "task"
      : /^\s*\d/.test(first)
        ? "ordered"
        : "bullets";
    return { from: node.from, to: node.to, level: 0, kind };
  }
  if (name === "Paragraph" && node.parent?.name === "Document")
    return { from: node.from, to: node.to, level: 0, kind: "paragraph" };
  if (name === "FencedCode" || name === "CodeBlock")
    return {
      from: state.doc.lineAt(node.from).from,
      to: node.to,
      level: 0,
      kind: "code",
    };
  if (name === "Blockquote")
    return { from: node.from, to: node.to, level: 0, kind: "quote" };
  if (name === "Table" || name === "HTMLBlock")
    return { from: node.from, to: node.to, level: 0, kind: "paragraph" };
  return null;
}

function isBlank(text: string): boolean {
  return text.trim() === "";
}

/** The block at the caret, or at the selection start when text is selected. */
export function findBlock(state: EditorState): Block {
  const { doc } = state;
  const pos = state.selection.main.from;
  const line = doc.lineAt(pos);
  if (isBlank(line.text))
    return { from: line.from, to: line.to, level: 0, kind: "paragraph" };
  const tree = treeOf(state, line.to);
  let node: SyntaxNode | null = tree.resolveInner(
    pos,
    pos === line.from ? 1 : -1,
  );
  if (node.name === "Document") node = tree.resolveInner(line.to, -1);
  for (; node; node = node.parent) {
    const block = blockOfNode(state, node);
    if (block) return block;
  }
  const heading = HEADING_LINE.exec(line.text);
  if (heading)
    return {
      from: line.from,
      to: line.to,
      level: heading[1]!.length,
      kind: "heading",
    };
  let first = line.number;
  let last = line.number;
  const inParagraph = (n: number) => {
    const text = doc.line(n).text;
    return !isBlank(text) && !BLOCK_START.test(text);
  };
  while (first > 1 && inParagraph(first - 1)) first -= 1;
  while (last < doc.lines && inParagraph(last + 1)) last += 1;
  return {
    from: doc.line(first).from,
    to: doc.line(last).to,
    level: 0,
    kind: "paragraph",
  };
}

/** The block's text without its own syntax: marks, markers, fences, quote signs. */
export function blockContent(state: EditorState, block: Block): string[] {
  const lines = state.doc.sliceString(block.from, block.to).split("\n");
  switch (block.kind) {
    case "quote":
      return lines.map((line) => line.replace(/^ {0,3}> ?/, ""));
    case "code": {
      if (/^ {0,3}(?:```|~~~)/.test(lines[0] ?? "")) {
        const body = lines.slice(1);
        const close = body[body.length - 1];
        if (close !== undefined && /^ {0,3}(?:`{3,}|~{3,})\s*$/.test(close))
          body.pop();
        return body;
      }
      return lines.map((line) => line.replace(/^(?: {4}|\t)/, ""));
    }
    case "heading":
      if (/^ {0,3}#/.test(lines[0] ?? ""))
        return [
          (lines[0] ?? "")
            .replace(/^ {0,3}#{1,6}(?:\s+|$)/, "")
            .replace(/(?:^|\s+)#+\s*$/, ""),
        ];
      return lines.slice(0, -1);
    case "bullets":
    case "ordered":
    case "task": {
      const mark = LIST_MARK.exec(lines[0] ?? "");
      if (!mark) return lines;
      const width = mark[1]!.length + mark[2]!.length + mark[3]!.length;
      const indent = new RegExp(`^ {0,${width}}`);
      return [
        (lines[0] ?? "").slice(mark[0].length),
        ...lines.slice(1).map((line) => line.replace(indent, "")),
      ];
    }
    case "paragraph":
      return lines;
  }
}

const LIST_PREFIX = { ordered: "1. ", task: "- [ ] ", bullets: "- " };

/** The block as `target`: its content stripped and rewritten with the new syntax; caret at its end. */
export function turnInto(
  state: EditorState,
  block: Block,
  target: BlockTarget,
): TransactionSpec {
  const lines = blockContent(state, block);
  let text: string;
  if (target === "body") text = lines.join("\n");
  else if ("heading" in target)
    text =
      "#".repeat(target.heading) +
      " " +
      lines
        .join("\n")
        .replace(/\s*\n\s*/g, " ")
        .trim();
  else {
    const prefix = LIST_PREFIX[target.list];
    const indent = " ".repeat(target.list === "ordered" ? 3 : 2);
    text = lines
      .map((line, index) => (index === 0 ? prefix : indent) + line)
      .join("\n");
  }
  return {
    changes: { from: block.from, to: block.to, insert: text },
    selection: { anchor: block.from + text.length },
    userEvent: "input",
    scrollIntoView: true,
  };
}

/** The white space before the block on its first line, when there is only white space. */
function indentationOf(state: EditorState, block: Block): string {
  const line = state.doc.lineAt(block.from);
  const before = state.doc.sliceString(line.from, block.from);
  return /^\s*$/.test(before) ? before : "";
}

export function blockBefore(state: EditorState, block: Block): TransactionSpec {
  const indent = indentationOf(state, block);
  const start = state.doc.lineAt(block.from).from;
  return {
    changes: { from: start, insert: indent + "\n\n" },
    selection: { anchor: start + indent.length },
    userEvent: "input",
    scrollIntoView: true,
  };
}

export function blockAfter(state: EditorState, block: Block): TransactionSpec {
  const insert = "\n\n" + indentationOf(state, block);
  return {
    changes: { from: block.to, insert },
    selection: { anchor: block.to + insert.length },
    userEvent: "input",
    scrollIntoView: true,
  };
}

export function duplicateBlock(
  state: EditorState,
  block: Block,
): TransactionSpec {
  const lead = "\n\n" + indentationOf(state, block);
  const text = state.doc.sliceString(block.from, block.to);
  return {
    changes: { from: block.to, insert: lead + text },
    selection: { anchor: block.to + lead.length },
    userEvent: "input",
    scrollIntoView: true,
  };
}

/** Removes the block and up to two line breaks after it; caret at its start. */
export function deleteBlock(state: EditorState, block: Block): TransactionSpec {
  const after = state.doc.sliceString(block.to, block.to + 2);
  const breaks = /^\n{0,2}/.exec(after)![0].length;
  return {
    changes: { from: block.from, to: block.to + breaks },
    selection: { anchor: block.from },
    userEvent: "delete",
    scrollIntoView: true,
  };
}
