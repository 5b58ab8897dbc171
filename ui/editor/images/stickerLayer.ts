/**
 * The sticker layer: every sticker of the note drawn over the text, at its
 * stored place and in its stacking order. The list of stickers is kept per
 * document version: positions are mapped through each change and only the
 * changed lines are scanned again, so typing costs no walk of the document.
 * The layer scrolls with the text, so scrolling costs nothing at all.
 */
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import type { Tree } from "@lezer/common";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { placedImage, type PlacedImage } from "./imageCommands";
import { applyLayout, buildImageDom } from "./imageDom";
import { writeImage } from "./imageMarkdown";
import { pressOnImage } from "./imageController";
import { imageUrl, remeasures } from "./imageWidget";

const FIRST_PARSE_MS = 100;

interface Sticker {
  readonly image: PlacedImage;
  readonly url: string;
  /** The source and written record: an edit elsewhere keeps the element. */
  readonly key: string;
}

function stickerOf(
  state: EditorState,
  from: number,
  to: number,
): Sticker | null {
  if (state.doc.lineAt(from).to < to) return null;
  const image = placedImage(state, from, to);
  if (!image || image.record.align !== "sticker") return null;
  const url = imageUrl(state, image.record.src);
  if (url === null) return null;
  return { image, url, key: `${url}\u0000${writeImage(image.record)}` };
}

/** The stickers whose Markdown lies in [from, to] of the parsed text. */
function scan(
  state: EditorState,
  from: number,
  to: number,
  tree: Tree = syntaxTree(state),
): Sticker[] {
  const found: Sticker[] = [];
  tree.iterate({
    from,
    to,
    enter: (node) => {
      if (node.name !== "Image") return true;
      if (node.from >= from && node.to <= to) {
        const sticker = stickerOf(state, node.from, node.to);
        if (sticker) found.push(sticker);
      }
      return false;
    },
  });
  return found;
}

class StickerLayer {
  private readonly layer: HTMLElement;
  private stickers: Sticker[] = [];
  private drawn = new Map<string, HTMLElement>();
  /** Whether the syntax tree covered the whole text at the last full scan. */
  private complete = false;

  constructor(private readonly view: EditorView) {
    this.layer = document.createElement("div");
    this.layer.className = "qy-sticker-layer";
    this.layer.setAttribute("aria-hidden", "false");
    this.layer.addEventListener("pointerdown", this.onPress);
    view.scrollDOM.append(this.layer);
    // The tree parsed here reaches the state's own field only with a later
    // transaction, so the first scan reads it directly.
    this.fullScan(
      ensureSyntaxTree(view.state, view.state.doc.length, FIRST_PARSE_MS) ??
        undefined,
    );
    this.draw();
  }

  private readonly onPress = (event: PointerEvent) => {
    pressOnImage(this.view, event);
  };

  private fullScan(tree: Tree = syntaxTree(this.view.state)) {
    const { state } = this.view;
    this.stickers = scan(state, 0, state.doc.length, tree);
    this.complete = tree.length >= state.doc.length;
  }

  update(update: ViewUpdate) {
    const { state } = update;
    const treeGrew = syntaxTree(update.startState) !== syntaxTree(state);
    if (!this.complete && treeGrew) {
      this.fullScan();
    } else if (update.docChanged) {
      const changed: { from: number; to: number }[] = [];
      update.changes.iterChangedRanges((_fa, _ta, fromB, toB) => {
        const from = state.doc.lineAt(fromB).from;
        const to = state.doc.lineAt(toB).to;
        changed.push({ from, to });
      });
      const kept = this.stickers.flatMap((sticker) => {
        const from = update.changes.mapPos(sticker.image.from, 1);
        const to = update.changes.mapPos(sticker.image.to, -1);
        if (changed.some((range) => range.from <= to && from <= range.to))
          return [];
        if (from === sticker.image.from) return [sticker];
        const moved = stickerOf(state, from, to);
        return moved ? [moved] : [];
      });
      const fresh = changed.flatMap((range) =>
        scan(state, range.from, range.to),
      );
      const seen = new Set<number>();
      this.stickers = [...kept, ...fresh]
        .filter((s) => !seen.has(s.image.from) && seen.add(s.image.from))
        .sort((a, b) => a.image.from - b.image.from);
    }
    const relayout =
      update.transactions.some(remeasures) || update.geometryChanged;
    if (update.docChanged || treeGrew || relayout) this.draw(relayout);
  }

  /**
   * Adds, keeps or removes sticker elements (identical stickers are told
   * apart by their order); the layer follows the content's place. Existing
   * stickers are laid out again only when the geometry changed.
   */
  private draw(relayout = true) {
    const next = new Map<string, HTMLElement>();
    const added: HTMLElement[] = [];
    const count = new Map<string, number>();
    for (const sticker of this.stickers) {
      const n = (count.get(sticker.key) ?? 0) + 1;
      count.set(sticker.key, n);
      const key = `${sticker.key}\u0000${n}`;
      let element = this.drawn.get(key);
      if (!element) {
        element = buildImageDom({
          url: sticker.url,
          record: sticker.image.record,
          from: sticker.image.from,
          alone: sticker.image.alone,
        });
        this.layer.append(element);
        added.push(element);
      }
      element.dataset.imageFrom = String(sticker.image.from);
      next.set(key, element);
    }
    for (const [key, element] of this.drawn)
      if (!next.has(key)) element.remove();
    this.drawn = next;
    const laidOut = relayout ? [...next.values()] : added;
    this.view.requestMeasure({
      read: (view) => ({
        left: view.contentDOM.offsetLeft,
        top: view.contentDOM.offsetTop,
      }),
      write: (place) => {
        this.layer.style.left = `${place.left}px`;
        this.layer.style.top = `${place.top}px`;
        for (const element of laidOut) applyLayout(element);
      },
    });
  }

  destroy() {
    this.layer.removeEventListener("pointerdown", this.onPress);
    this.layer.remove();
  }
}

export const stickerLayer = ViewPlugin.fromClass(StickerLayer);
