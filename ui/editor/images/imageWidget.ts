/**
 * The live-preview widgets of images: a picture in place of an image's
 * Markdown, or for a sticker an empty anchor (the sticker itself is drawn in
 * the sticker layer). Both are atomic: the caret passes them as one unit.
 */
import {
  Facet,
  StateEffect,
  StateField,
  type EditorState,
  type Range,
  type Transaction,
} from "@codemirror/state";
import { Decoration, WidgetType, type Rect } from "@codemirror/view";
import { resolveImageSource } from "../imageSources";
import { allowedImageSource } from "../linkTargets";
import { placedImage } from "./imageCommands";
import { buildImageDom, isCropped } from "./imageDom";
import { imagePath, writeImage, type ImageRecord } from "./imageMarkdown";
import { naturalSize } from "./naturalSizes";

export interface ImageDocument {
  /** The note's path, null while it is unsaved. */
  readonly docPath: () => string | null;
  readonly tabId: string;
}

/** The note the images of an editor belong to. */
export const imageDocument = Facet.define<ImageDocument, ImageDocument>({
  combine: (values) => values[0] ?? { docPath: () => null, tabId: "" },
});

/** The width of the text column and the padding around block images. */
export interface TextColumn {
  readonly width: number;
  readonly padding: number;
}
export const DEFAULT_COLUMN: TextColumn = { width: 700, padding: 3 };
/** The caret beside an image, in line heights of the line's font. */
const CARET_LINES = 1.35;

/** The URL to load an image source from, or null when it must not be loaded. */
export function imageUrl(state: EditorState, src: string): string | null {
  const path = imagePath(src);
  if (allowedImageSource(path) === null) return null;
  return resolveImageSource(path, state.facet(imageDocument).docPath());
}

/** The estimated height of a widget, or -1 while it cannot be told. */
function estimate(
  url: string,
  record: ImageRecord,
  alone: boolean,
  column: TextColumn,
): number {
  if (record.align === "sticker" || (record.align === "inline" && !alone))
    return -1;
  const natural = naturalSize(url);
  if (!natural) return -1;
  const crop = record.crop ?? { l: 0, t: 0, r: 0, b: 0 };
  const cropped = isCropped(record);
  const vw = natural.width * (1 - (crop.l + crop.r) / 100);
  const vh = natural.height * (1 - (crop.t + crop.b) / 100);
  let width =
    record.width ??
    (record.size !== 100 ? (column.width * record.size) / 100 : vw);
  width = Math.min(width, column.width);
  const ratio = cropped
    ? (record.ratio ?? vw / vh)
    : natural.width / natural.height;
  const turned = record.rotate === 90 || record.rotate === 270;
  return (turned ? width : width / ratio) + column.padding;
}

const domKeys = new WeakMap<HTMLElement, string>();

export class ImageWidget extends WidgetType {
  private readonly markdown: string;
  private readonly height: number;

  constructor(
    readonly url: string,
    readonly record: ImageRecord,
    readonly from: number,
    readonly alone: boolean,
    column: TextColumn,
  ) {
    super();
    this.markdown = writeImage(record);
    this.height = estimate(url, record, alone, column);
  }

  override eq(other: ImageWidget): boolean {
    return (
      other.url === this.url &&
      other.from === this.from &&
      other.alone === this.alone &&
      other.markdown === this.markdown &&
      Math.round(other.height) === Math.round(this.height)
    );
  }

  toDOM(): HTMLElement {
    const wrap = buildImageDom(this);
    domKeys.set(wrap, this.domKey());
    return wrap;
  }

  /** What the DOM shows: text typed above an image moves its start, not its picture. */
  private domKey(): string {
    return `${this.url}\u0000${this.markdown}\u0000${this.alone}`;
  }

  /**
   * Keeps the element of an image that only moved (or whose estimate
   * changed): rebuilding it would reload and re-lay out the picture on every
   * key press above it.
   */
  override updateDOM(dom: HTMLElement): boolean {
    if (domKeys.get(dom) !== this.domKey()) return false;
    dom.dataset.imageFrom = String(this.from);
    return true;
  }

  override get estimatedHeight(): number {
    return this.height;
  }

  /**
   * The caret beside an image is a line high, not as high as the picture:
   * at its left or right edge, standing on its bottom.
   */
  override coordsAt(dom: HTMLElement, pos: number): Rect | null {
    const frame =
      dom.querySelector<HTMLElement>(":scope > .cm-image-frame") ?? dom;
    const box = frame.getBoundingClientRect();
    const line = dom.closest<HTMLElement>(".cm-line") ?? dom;
    const fontSize = parseFloat(getComputedStyle(line).fontSize) || 16;
    const x = pos === 0 ? box.left : box.right;
    return {
      left: x,
      right: x,
      top: box.bottom - CARET_LINES * fontSize,
      bottom: box.bottom,
    };
  }

  /** The editor sees the widget's events: selecting, dragging and the toolbar are its own. */
  override ignoreEvent(): boolean {
    return false;
  }
}

export class StickerAnchor extends WidgetType {
  constructor(readonly from: number) {
    super();
  }

  override eq(other: StickerAnchor): boolean {
    return other.from === this.from;
  }

  toDOM(): HTMLElement {
    const anchor = document.createElement("span");
    anchor.className = "cm-image-anchor";
    anchor.dataset.imageFrom = String(this.from);
    return anchor;
  }
}

const sourceMark = Decoration.mark({ class: "cm-md-mark" });

/**
 * Asks the preview to rebuild its images with a new text column (or because
 * natural sizes arrived, with the same one).
 */
export const remeasureImages = StateEffect.define<TextColumn>();

/** The text column of the editor, as last measured. */
export const textColumn = StateField.define<TextColumn>({
  create: () => DEFAULT_COLUMN,
  update: (column, tr) => {
    for (const effect of tr.effects)
      if (effect.is(remeasureImages)) return effect.value;
    return column;
  },
});

/** Whether a transaction asks the images to be rebuilt. */
export const remeasures = (tr: Transaction) =>
  tr.effects.some((effect) => effect.is(remeasureImages));

/**
 * The decoration of the image whose Markdown runs from `from` to `to`: its
 * source, dimmed, while an empty selection sits strictly inside it; else the
 * widget or the sticker anchor. Nothing for text that is not a valid image.
 */
export function decorateImage(
  state: EditorState,
  from: number,
  to: number,
  out: Range<Decoration>[],
): void {
  const column = state.field(textColumn, false) ?? DEFAULT_COLUMN;
  // A widget may not cover a line break: an image written over several lines stays text.
  if (state.doc.lineAt(from).to < to) return;
  const image = placedImage(state, from, to);
  if (!image) return;
  const { main } = state.selection;
  if (main.empty && main.head > from && main.head < to) {
    out.push(sourceMark.range(from, to));
    return;
  }
  if (image.record.align === "sticker") {
    out.push(
      Decoration.replace({ widget: new StickerAnchor(from) }).range(from, to),
    );
    return;
  }
  const url = imageUrl(state, image.record.src);
  if (url === null) return;
  out.push(
    Decoration.replace({
      widget: new ImageWidget(url, image.record, from, image.alone, column),
    }).range(from, to),
  );
}
