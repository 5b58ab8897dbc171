/**
 * Moving or copying a flat image by dragging its Move button: where it may
 * land and the one transaction that takes it out of its place and puts it
 * there, carrying over the quote or list markers of the line it joins.
 */
import { syntaxTree } from "@codemirror/language";
import type { EditorState, Line, TransactionSpec } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";
import { IMAGE_EVENT, type PlacedImage } from "./imageCommands";
import { selectImage } from "./imageSelection";

/** An inline image lands at a text position; a block image before or after a line. */
export type ImageDrop =
  | { readonly kind: "inline"; readonly pos: number }
  | { readonly kind: "block"; readonly line: number; readonly after: boolean };

/** Blocks an image never lands inside: it goes after the whole block. */
const WHOLE_BLOCKS = new Set(["FencedCode", "CodeBlock", "Table"]);
const QUOTE_PREFIX = /^\s*(?:>\s?)+/;
const LIST_ITEM = /^(\s*)(?:([-*+])|\d+[.)])\s+(\[[ xX]\]\s)?/;

function wholeBlock(state: EditorState, pos: number): SyntaxNode | null {
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1);
    node;
    node = node.parent
  )
    if (WHOLE_BLOCKS.has(node.name)) return node;
  return null;
}

/**
 * The drop for a block image over line `number`, before it when the pointer
 * is in its upper half; inside code or a table it is after the whole block.
 */
export function blockDrop(
  state: EditorState,
  number: number,
  upperHalf: boolean,
): ImageDrop {
  const line = state.doc.line(number);
  const block = wholeBlock(state, line.from);
  if (block)
    return {
      kind: "block",
      line: state.doc.lineAt(Math.max(block.from, block.to - 1)).number,
      after: true,
    };
  return { kind: "block", line: number, after: !upperHalf };
}

/** The markers a block image takes over from the line it is dropped beside. */
function prefixesOf(line: Line): { quote: string; list: string } {
  const quote = QUOTE_PREFIX.exec(line.text)?.[0] ?? "";
  const item = LIST_ITEM.exec(line.text.slice(quote.length));
  // A task item's box is not carried over: the image is not a task.
  const list =
    item && !item[3] ? `${item[1] ?? ""}${item[2] ? "- " : "1. "}` : "";
  return { quote, list };
}

/** The text the image leaves behind: its whole line when alone, else itself and one space. */
function sourceRange(state: EditorState, image: PlacedImage) {
  const { doc } = state;
  if (image.alone) {
    const line = doc.lineAt(image.from);
    if (line.number === doc.lines)
      return { from: Math.max(0, line.from - 1), to: line.to };
    let to = line.to + 1;
    const next = doc.line(line.number + 1);
    if (next.text.trim() === "" && next.number < doc.lines) to = next.to + 1;
    return { from: line.from, to };
  }
  if (state.sliceDoc(image.to, image.to + 1) === " ")
    return { from: image.from, to: image.to + 1 };
  if (state.sliceDoc(image.from - 1, image.from) === " ")
    return { from: image.from - 1, to: image.to };
  return { from: image.from, to: image.to };
}

/** Where the insertion goes and its text, with the image's offset inside it. */
function insertion(state: EditorState, markdown: string, drop: ImageDrop) {
  if (drop.kind === "inline") {
    const before = state.sliceDoc(drop.pos - 1, drop.pos);
    const after = state.sliceDoc(drop.pos, drop.pos + 1);
    const lead = before !== "" && !/\s/.test(before) ? " " : "";
    const tail = after !== "" && !/\s/.test(after) ? " " : "";
    return {
      at: drop.pos,
      text: `${lead}${markdown}${tail}`,
      offset: lead.length,
    };
  }
  const line = state.doc.line(drop.line);
  const { quote, list } = prefixesOf(line);
  let head: string;
  let tail: string;
  if (drop.after) {
    head = quote ? `\n${quote.trim()}\n${quote}` : list ? `\n${list}` : "\n\n";
    tail = "";
  } else {
    head = quote || list;
    tail = quote ? `\n${quote.trim()}\n` : list ? "\n" : "\n\n";
  }
  return {
    at: drop.after ? line.to : line.from,
    text: `${head}${markdown}${tail}`,
    offset: head.length,
  };
}

/**
 * The transaction that moves (or with `copy`, copies) `image` to `drop`,
 * leaving it selected at its new place; null when a move would land inside
 * the text it leaves.
 */
export function moveImage(
  state: EditorState,
  image: PlacedImage,
  drop: ImageDrop,
  copy: boolean,
): TransactionSpec | null {
  const markdown = state.sliceDoc(image.from, image.to);
  const { at, text, offset } = insertion(state, markdown, drop);
  const source = sourceRange(state, image);
  if (!copy && at >= source.from && at <= source.to) return null;
  const changes = state.changes([
    ...(copy ? [] : [source]),
    { from: at, insert: text },
  ]);
  const from = changes.mapPos(at, -1) + offset;
  return {
    changes,
    selection: { anchor: from + markdown.length },
    effects: selectImage.of(from),
    userEvent: IMAGE_EVENT,
  };
}
