/**
 * What the image toolbar and keys do to the text: each change rewrites the
 * image's Markdown (or the lines around it) in one transaction.
 */
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { SyntaxNode } from "@lezer/common";
import type { BlockAlign, ImageAlign, ImageSize } from "../imageTitle";
import { MIN_WIDTH, clampZ } from "../imageTitle";
import { readImage, writeImage, type ImageRecord } from "./imageMarkdown";

export interface PlacedImage {
  readonly from: number;
  readonly to: number;
  readonly record: ImageRecord;
  /** The image is the whole of its (trimmed) line. */
  readonly alone: boolean;
}

export const IMAGE_EVENT = "input.image";

/** The image whose Markdown is `node`, when it parses. */
export function placedImage(
  state: EditorState,
  from: number,
  to: number,
): PlacedImage | null {
  const record = readImage(state.sliceDoc(from, to));
  if (!record) return null;
  const line = state.doc.lineAt(from);
  const alone = line.to >= to && line.text.trim() === state.sliceDoc(from, to);
  return { from, to, record, alone };
}

/** The image starting at `from`, found through the syntax tree. */
export function imageAt(state: EditorState, from: number): PlacedImage | null {
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(from, 1);
    node;
    node = node.parent
  ) {
    if (node.name === "Image" && node.from === from)
      return placedImage(state, node.from, node.to);
    if (node.from < from) break;
  }
  return null;
}

/** Every image of the document, or null when the parse does not finish in time. */
export function allImages(
  state: EditorState,
  timeout: number,
): PlacedImage[] | null {
  const tree = ensureSyntaxTree(state, state.doc.length, timeout);
  if (!tree) return null;
  const found: PlacedImage[] = [];
  tree.iterate({
    enter: (node) => {
      if (node.name !== "Image") return true;
      const image = placedImage(state, node.from, node.to);
      if (image) found.push(image);
      return false;
    },
  });
  return found;
}

export function replaceImage(
  image: PlacedImage,
  record: ImageRecord,
): TransactionSpec {
  return {
    changes: { from: image.from, to: image.to, insert: writeImage(record) },
    userEvent: IMAGE_EVENT,
  };
}

export function deleteImage(image: PlacedImage): TransactionSpec {
  return {
    changes: { from: image.from, to: image.to },
    selection: { anchor: image.from },
    userEvent: IMAGE_EVENT,
  };
}

/** Picks a size from the size menu; a sticker keeps a width of that share of its natural width. */
export function resizeTo(
  image: PlacedImage,
  size: ImageSize,
  naturalWidth: number | null,
): TransactionSpec {
  const { record } = image;
  if (record.align === "sticker") {
    const width = Math.max(
      MIN_WIDTH,
      Math.round(((naturalWidth ?? 240) * size) / 100),
    );
    return replaceImage(image, { ...record, size, width });
  }
  const rest = { ...record, size };
  delete (rest as { width?: number }).width;
  delete (rest as { crop?: unknown }).crop;
  delete (rest as { ratio?: number }).ratio;
  return replaceImage(image, rest);
}

/** The largest `quillory-z` anywhere in the text, plus one. */
export function nextZ(state: EditorState): number {
  let top = 0;
  for (const match of state.doc.toString().matchAll(/quillory-z:([^;"]*)/g)) {
    const z = Number(match[1]);
    if (match[1]?.trim() !== "" && Number.isFinite(z))
      top = Math.max(top, clampZ(z));
  }
  return clampZ(top + 1);
}

// Lines that are blocks of their own (headings, fences, tables, quotes, list
// items, display-formula fences): an image never joins them, nor is split out of them.
const BLOCK_LINE =
  /^\s*(?:#{1,6}(?:\s|$)|```|~~~|\||>|[-*+](?:\s|$)|\d+[.)](?:\s|$)|\$\$)/;

function insideParagraph(state: EditorState, pos: number): boolean {
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1);
    node;
    node = node.parent
  ) {
    if (node.name === "Paragraph") return true;
  }
  return false;
}

/** The sticker fields taken from the frame's place on screen. */
export interface StickerPlace {
  readonly width: number;
  readonly x: number;
  readonly y: number;
}

const isBlock = (align: ImageAlign): align is BlockAlign =>
  align === "left" || align === "center" || align === "right";

function withoutSticker(record: ImageRecord): ImageRecord {
  const rest: ImageRecord = {
    ...record,
    z: 0,
    rotate: (Math.round(record.rotate / 90) * 90) % 360,
  };
  delete (rest as { pos?: unknown }).pos;
  return rest;
}

/**
 * The alignment tools (inline, left, center, right, sticker). `place` gives
 * the frame's current size and place for a change to a sticker. Null when
 * nothing changes.
 */
export function changeAlignment(
  state: EditorState,
  image: PlacedImage,
  command: ImageAlign,
  place: StickerPlace | null,
): TransactionSpec | null {
  const { record, alone } = image;
  const current = record.align;
  const prev = record.prevAlign ?? "left";
  let align: ImageAlign = command;
  if (command === "sticker" && current === "sticker")
    align = alone ? prev : "inline";
  else if (command === "inline" && current === "inline" && !alone) align = prev;
  if (align === current && !(align === "inline" && alone)) return null;
  const prevAlign =
    align === "inline" || align === "sticker"
      ? isBlock(current)
        ? current
        : record.prevAlign
      : undefined;
  const changed: ImageRecord = { ...record, align };
  if (prevAlign) (changed as { prevAlign?: BlockAlign }).prevAlign = prevAlign;
  else delete (changed as { prevAlign?: BlockAlign }).prevAlign;

  if (align === "sticker") {
    if (!place) return null;
    return replaceImage(image, {
      ...changed,
      width: Math.max(MIN_WIDTH, Math.round(place.width)),
      pos: {
        x: Math.max(0, Math.round(place.x)),
        y: Math.max(0, Math.round(place.y)),
      },
      z: nextZ(state),
    });
  }
  const flat = withoutSticker(changed);
  const markdown = writeImage(flat);
  const line = state.doc.lineAt(image.from);
  if (align === "inline" && alone) return joinLineAbove(state, image, markdown);
  if (isBlock(align) && !alone && !BLOCK_LINE.test(line.text)) {
    const before = state.sliceDoc(line.from, image.from).trimEnd();
    const after = state.sliceDoc(image.to, line.to).trimStart();
    const parts = [before, markdown, after].filter((part) => part !== "");
    const start = line.from + before.length + (before === "" ? 0 : 2);
    return {
      changes: { from: line.from, to: line.to, insert: parts.join("\n\n") },
      selection: { anchor: start + markdown.length },
      userEvent: IMAGE_EVENT,
    };
  }
  return replaceImage(image, flat);
}

/** Appends an image that stands on its own line to the nearest paragraph line above. */
function joinLineAbove(
  state: EditorState,
  image: PlacedImage,
  markdown: string,
): TransactionSpec | null {
  const { doc } = state;
  const own = doc.lineAt(image.from);
  let above = own.number - 1;
  while (above >= 1 && doc.line(above).text.trim() === "") above--;
  if (above < 1) return null;
  const target = doc.line(above);
  if (BLOCK_LINE.test(target.text) || !insideParagraph(state, target.from))
    return null;
  const end = target.to;
  const insert = ` ${markdown}`;
  return {
    changes: { from: end, to: own.to, insert },
    selection: { anchor: end + insert.length },
    userEvent: IMAGE_EVENT,
  };
}

/**
 * One step of a sticker's layer (`direction` +1 forward, -1 backward). Null
 * when the tree is not ready or there is no neighbour that way.
 */
export function zOrderStep(
  state: EditorState,
  sticker: PlacedImage,
  direction: 1 | -1,
): TransactionSpec | null {
  const all = allImages(state, 200);
  if (!all) return null;
  const stickers = all
    .filter((image) => image.record.align === "sticker")
    .sort((a, b) => a.record.z - b.record.z || a.from - b.from);
  const at = stickers.findIndex((image) => image.from === sticker.from);
  const neighbour = stickers[at + direction];
  if (at < 0 || !neighbour) return null;
  const self = stickers[at]!;
  const z = new Map(stickers.map((image) => [image, image.record.z]));
  if (neighbour.record.z !== self.record.z) {
    z.set(self, neighbour.record.z);
    z.set(neighbour, self.record.z);
  } else {
    stickers[at] = neighbour;
    stickers[at + direction] = self;
    stickers.forEach((image, i) => z.set(image, i + 1));
  }
  const changes = stickers
    .filter((image) => z.get(image) !== image.record.z)
    .map((image) => ({
      from: image.from,
      to: image.to,
      insert: writeImage({ ...image.record, z: z.get(image) ?? 0 }),
    }));
  if (changes.length === 0) return null;
  return { changes, userEvent: IMAGE_EVENT };
}
