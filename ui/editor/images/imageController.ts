/**
 * The editor's side of images: selecting one, its toolbar and keys, the
 * drags on its handles, pasting and dropping image files, and keeping the
 * text column measured so that heights are estimated right.
 */
import { Prec, type Extension } from "@codemirror/state";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { showError } from "../../controls/messages";
import { saveImage } from "../../shell/host/images";
import { activeEditor } from "../activeEditor";
import type { ImageAlign, ImageSize } from "../imageTitle";
import { IMAGE_SIZES } from "../imageTitle";
import {
  changeAlignment,
  deleteImage,
  imageAt,
  replaceImage,
  resizeTo,
  zOrderStep,
} from "./imageCommands";
import { applyLayout, pictureSize, recordOf } from "./imageDom";
import { cancelDrag, startDrag } from "./imageDrags";
import { escapeAlt } from "./imageMarkdown";
import {
  markSelectedWraps,
  selectImage,
  selectedImage,
} from "./imageSelection";
import { onSizesChanged } from "./naturalSizes";
import { barPlacement } from "./toolbarPlacement";
import {
  DEFAULT_COLUMN,
  imageDocument,
  remeasureImages,
  textColumn,
  type TextColumn,
} from "./imageWidget";

export const EDIT_IMAGE_EVENT = "qy:edit-image";

export interface EditImageRequest {
  readonly view: EditorView;
  readonly from: number;
}

const REMEASURE_DELAY_MS = 250;
const ALIGN_COMMANDS = new Set([
  "inline",
  "left",
  "center",
  "right",
  "sticker",
]);

/** The roots that hold image wraps: the text and the sticker layer. */
function wrapRoots(view: EditorView): HTMLElement[] {
  const layer = view.scrollDOM.querySelector<HTMLElement>(
    ":scope > .qy-sticker-layer",
  );
  return layer ? [view.contentDOM, layer] : [view.contentDOM];
}

function select(view: EditorView, from: number | null, caret?: number) {
  view.dispatch({
    effects: selectImage.of(from),
    ...(caret !== undefined && {
      selection: { anchor: caret },
      userEvent: "select.pointer",
    }),
  });
}

function wrapFrom(wrap: HTMLElement): number {
  return Number(wrap.dataset.imageFrom);
}

/** Runs one toolbar command on the image of `wrap`. */
function runCommand(view: EditorView, wrap: HTMLElement, command: string) {
  const from = wrapFrom(wrap);
  const image = imageAt(view.state, from);
  if (!image) return;
  const keep = (spec: Parameters<EditorView["dispatch"]>[0] | null) => {
    if (!spec) return;
    view.dispatch(spec);
    const moved = view.state.field(selectedImage);
    view.dispatch({ effects: selectImage.of(moved ?? from) });
  };
  if (command === "size") {
    const menu = wrap.querySelector<HTMLElement>(".cm-image-size-menu");
    if (menu) toggleSizeMenu(view, menu);
    return;
  }
  if (command === "delete") {
    view.dispatch({ ...deleteImage(image), effects: selectImage.of(null) });
    return;
  }
  if (command === "alt") {
    const detail: EditImageRequest = { view, from };
    window.dispatchEvent(new CustomEvent(EDIT_IMAGE_EVENT, { detail }));
    return;
  }
  if (command === "backward" || command === "forward") {
    keep(zOrderStep(view.state, image, command === "forward" ? 1 : -1));
    return;
  }
  if (!ALIGN_COMMANDS.has(command)) return;
  let place = null;
  const frame = wrap.querySelector<HTMLElement>(".cm-image-frame");
  if (command === "sticker" && image.record.align !== "sticker" && frame) {
    const content = view.contentDOM.getBoundingClientRect();
    const box = frame.getBoundingClientRect();
    const width = frame.offsetWidth;
    const height = frame.offsetHeight;
    // The unrotated top-left: the centre stays where it is.
    place = {
      width,
      x: box.left + box.width / 2 - width / 2 - content.left,
      y: box.top + box.height / 2 - height / 2 - content.top,
    };
  }
  const spec = changeAlignment(view.state, image, command as ImageAlign, place);
  if (!spec) return;
  view.dispatch(spec);
  const after = view.state.selection.main.head;
  // A split or join moves the image; it stays selected where it went.
  const moved = view.state.field(selectedImage);
  const found =
    moved !== null && imageAt(view.state, moved)
      ? moved
      : findImageBefore(view, after);
  view.dispatch({ effects: selectImage.of(found) });
}

/** The image whose Markdown ends at `pos`. */
function findImageBefore(view: EditorView, pos: number): number | null {
  const line = view.state.doc.lineAt(pos);
  const start = line.text.lastIndexOf("![", pos - line.from);
  return start >= 0 && imageAt(view.state, line.from + start)
    ? line.from + start
    : null;
}

function toggleSizeMenu(view: EditorView, menu: HTMLElement) {
  if (!menu.hidden) {
    menu.hidden = true;
    return;
  }
  menu.hidden = false;
  const button = menu.previousElementSibling as HTMLElement | null;
  const scroller = view.scrollDOM.getBoundingClientRect();
  const anchor = button?.getBoundingClientRect() ?? scroller;
  const height = menu.offsetHeight;
  const above = anchor.top - Math.max(scroller.top, 0);
  const below = scroller.bottom - anchor.bottom;
  const down = above < height && below > above;
  menu.classList.toggle("cm-image-size-below", down);
  menu.style.maxHeight = `${Math.max(24, down ? below : above)}px`;
  const width = menu.offsetWidth;
  const centre = anchor.left + anchor.width / 2 - width / 2;
  const left = Math.min(
    Math.max(centre, scroller.left + 8),
    scroller.right - 8 - width,
  );
  menu.style.left = `${left - anchor.left}px`;
}

function pickSize(view: EditorView, wrap: HTMLElement, size: number) {
  const image = imageAt(view.state, wrapFrom(wrap));
  if (!image || !IMAGE_SIZES.includes(size as ImageSize)) return;
  const img = wrap.querySelector<HTMLImageElement>("img.cm-img");
  const natural = img ? pictureSize(img) : null;
  view.dispatch({
    ...resizeTo(image, size as ImageSize, natural?.width ?? null),
    effects: selectImage.of(image.from),
  });
}

/**
 * A primary press inside an image wrap: a handle or action starts a drag, a
 * tool runs, anywhere else selects the image. True when the press was the
 * image's.
 */
export function pressOnImage(view: EditorView, event: PointerEvent): boolean {
  const target = event.target as HTMLElement | null;
  const wrap = target?.closest<HTMLElement>(".cm-image-wrap");
  if (!target || !wrap || event.button !== 0) return false;
  const record = recordOf(wrap);
  const from = wrapFrom(wrap);
  if (!record || !imageAt(view.state, from)) return false;
  event.preventDefault();
  const sizeOption = target.closest<HTMLElement>("[data-image-size]");
  if (sizeOption?.classList.contains("cm-image-size-option")) {
    pickSize(view, wrap, Number(sizeOption.dataset.imageSize));
    return true;
  }
  const tool = target.closest<HTMLButtonElement>("[data-image-command]");
  if (tool) {
    if (!tool.disabled) runCommand(view, wrap, tool.dataset.imageCommand ?? "");
    return true;
  }
  if (view.state.field(selectedImage) !== from) {
    const image = imageAt(view.state, from);
    select(view, from, image?.to);
  }
  view.focus();
  const resize = target.closest<HTMLElement>("[data-image-resize]");
  const crop = target.closest<HTMLElement>("[data-image-crop]");
  const rotate = target.closest<HTMLElement>("[data-image-rotate]");
  const move = target.closest<HTMLElement>("[data-image-move]");
  if (resize)
    startDrag(
      view,
      wrap,
      resize,
      {
        kind: "resize",
        corner: resize.dataset.imageResize as never,
      },
      event,
    );
  else if (crop)
    startDrag(
      view,
      wrap,
      crop,
      {
        kind: "crop",
        edge: crop.dataset.imageCrop as never,
      },
      event,
    );
  else if (rotate) {
    if (record.align === "sticker")
      startDrag(view, wrap, rotate, { kind: "rotate" }, event);
    else {
      const image = imageAt(view.state, from);
      if (image)
        view.dispatch({
          ...replaceImage(image, { ...record, rotate: record.rotate + 90 }),
          effects: selectImage.of(from),
        });
    }
  } else if (move) {
    const kind = record.align === "sticker" ? "move-sticker" : "move-flat";
    startDrag(view, wrap, move, { kind }, event);
  } else if (record.align === "sticker" && target.closest("img.cm-img"))
    startDrag(view, wrap, target, { kind: "move-sticker" }, event);
  return true;
}

function isModifier(key: string) {
  return ["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock"].includes(
    key,
  );
}

function keyWithSelection(view: EditorView, event: KeyboardEvent): boolean {
  const from = view.state.field(selectedImage);
  if (from === null) return false;
  const image = imageAt(view.state, from);
  if (!image) {
    select(view, null);
    return false;
  }
  const inTools = (event.target as HTMLElement | null)?.closest(
    ".cm-image-toolbar, .cm-image-actions",
  );
  const mod = event.ctrlKey || event.metaKey;
  if (
    mod &&
    !event.altKey &&
    (event.code === "BracketLeft" || event.code === "BracketRight")
  ) {
    if (image.record.align === "sticker") {
      const spec = zOrderStep(
        view.state,
        image,
        event.code === "BracketRight" ? 1 : -1,
      );
      if (spec) view.dispatch(spec);
    }
    return true;
  }
  const plain = !mod && !event.altKey && !event.shiftKey;
  if (plain && (event.key === "Backspace" || event.key === "Delete")) {
    view.dispatch({ ...deleteImage(image), effects: selectImage.of(null) });
    return true;
  }
  if (plain && (event.key === "Enter" || event.key === "F2") && !inTools) {
    view.dispatch({
      effects: selectImage.of(null),
      selection: { anchor: image.to - 1 },
      userEvent: "select",
    });
    return true;
  }
  if (plain && event.key === "Escape") {
    select(view, null);
    return true;
  }
  if (!isModifier(event.key) && !inTools) select(view, null);
  return false;
}

const IMAGE_TYPE = /^image\//;

/** Saves `file` and inserts its image at the caret of `view`, if it is still the active editor. */
async function insertSaved(view: EditorView, file: File, alt: string) {
  const note = view.state.facet(imageDocument);
  try {
    const target = await saveImage(file, note.docPath(), note.tabId);
    if (activeEditor() !== view || !view.dom.isConnected) return;
    const insert = `![${escapeAlt(alt)}](${target})`;
    const at = view.state.selection.main.head;
    view.dispatch({
      changes: { from: at, insert },
      selection: { anchor: at + insert.length },
      userEvent: "input.paste",
    });
  } catch (error) {
    void showError("The image could not be saved", error);
  }
}

const imageFiles = (data: DataTransfer | null) =>
  [...(data?.files ?? [])].filter((file) => IMAGE_TYPE.test(file.type));

/** Places the selected image's toolbar inside the scroller's view (reads, then writes). */
function placeToolbars(view: EditorView, selected: number | null) {
  if (selected === null) return;
  const scrollerTop = view.scrollDOM.getBoundingClientRect().top;
  const placed = wrapRoots(view).flatMap((root) => {
    const wrap = root.querySelector<HTMLElement>(
      `.cm-image-wrap[data-image-from="${selected}"]`,
    );
    const bar = wrap?.querySelector<HTMLElement>(":scope > .cm-image-toolbar");
    const frame = wrap?.querySelector<HTMLElement>(":scope > .cm-image-frame");
    if (!bar || !frame) return [];
    const box = frame.getBoundingClientRect();
    const place = barPlacement(
      box.top,
      box.bottom,
      bar.offsetHeight,
      scrollerTop,
    );
    return [{ bar, place }];
  });
  for (const { bar, place } of placed) {
    bar.style.setProperty("--qy-tb-shift", `${place.shift}px`);
    bar.classList.toggle("qy-float-gone", place.gone);
  }
}

/** Re-places the selected image's toolbar when the view scrolls, the window resizes or the focus moves. */
class ToolbarKeeper {
  constructor(private readonly view: EditorView) {
    view.scrollDOM.addEventListener("scroll", this.schedule, { passive: true });
    view.dom.addEventListener("focusin", this.schedule);
    view.dom.addEventListener("focusout", this.schedule);
    window.addEventListener("resize", this.schedule);
  }

  private readonly schedule = () => {
    if (this.view.state.field(selectedImage) === null) return;
    this.view.requestMeasure({
      key: this,
      read: () => null,
      write: () =>
        placeToolbars(this.view, this.view.state.field(selectedImage)),
    });
  };

  destroy() {
    this.view.scrollDOM.removeEventListener("scroll", this.schedule);
    this.view.dom.removeEventListener("focusin", this.schedule);
    this.view.dom.removeEventListener("focusout", this.schedule);
    window.removeEventListener("resize", this.schedule);
  }
}

/** Measures the text column and asks for a rebuild, 250 ms after the last change. */
class ColumnKeeper {
  private timer = 0;
  private readonly unsubscribe: () => void;

  constructor(private readonly view: EditorView) {
    this.unsubscribe = onSizesChanged(() => this.schedule(null));
    this.measure();
  }

  update(update: ViewUpdate) {
    if (update.geometryChanged || update.viewportChanged) this.measure();
    // After the DOM is updated: a rebuilt widget must be marked too.
    const selected = update.state.field(selectedImage);
    update.view.requestMeasure({
      key: this,
      read: () => null,
      write: () => {
        markSelectedWraps(wrapRoots(this.view), selected);
        placeToolbars(this.view, selected);
      },
    });
  }

  private measure() {
    this.view.requestMeasure({
      read: (view): TextColumn | null => {
        const current = view.state.field(textColumn, false) ?? DEFAULT_COLUMN;
        const content = view.contentDOM;
        const style = getComputedStyle(content);
        const line = content.querySelector<HTMLElement>(".cm-line");
        const lineStyle = line ? getComputedStyle(line) : null;
        const width =
          content.clientWidth -
          parseFloat(style.paddingLeft) -
          parseFloat(style.paddingRight) -
          (lineStyle
            ? parseFloat(lineStyle.paddingLeft) +
              parseFloat(lineStyle.paddingRight)
            : 0);
        let next = current;
        if (width >= 100 && Math.abs(width - current.width) >= 8)
          next = { ...next, width };
        const block = content.querySelector<HTMLImageElement>(
          ".cm-line > .cm-image-wrap:not(.cm-image-inline) .cm-img",
        );
        const blockLine = block?.closest<HTMLElement>(".cm-line");
        if (block && blockLine && block.complete) {
          const padding = blockLine.offsetHeight - block.offsetHeight;
          if (
            padding >= 0 &&
            padding <= 40 &&
            Math.abs(padding - current.padding) >= 1
          )
            next = { ...next, padding };
        }
        return next === current ? null : next;
      },
      write: (column) => {
        if (column) this.schedule(column);
      },
    });
  }

  private schedule(column: TextColumn | null) {
    clearTimeout(this.timer);
    this.timer = window.setTimeout(() => {
      const next =
        column ?? this.view.state.field(textColumn, false) ?? DEFAULT_COLUMN;
      this.view.dispatch({ effects: remeasureImages.of(next) });
      for (const wrap of this.view.contentDOM.querySelectorAll<HTMLElement>(
        ".cm-image-wrap",
      ))
        applyLayout(wrap);
    }, REMEASURE_DELAY_MS);
  }

  destroy() {
    clearTimeout(this.timer);
    this.unsubscribe();
    cancelDrag();
  }
}

/**
 * Marks the editor host while Alt is held, so that the Move button and
 * sticker pictures show that a drag would copy.
 */
class AltHeld {
  constructor(private readonly view: EditorView) {
    window.addEventListener("keydown", this.onKey, true);
    window.addEventListener("keyup", this.onKey, true);
    window.addEventListener("pointermove", this.onKey, true);
    window.addEventListener("blur", this.onBlur);
  }

  /** The editor host, looked up late: the editor is placed in it after its plugins start. */
  private host(): HTMLElement {
    return (
      this.view.dom.closest<HTMLElement>(".qy-editor-host") ?? this.view.dom
    );
  }

  private readonly onKey = (event: KeyboardEvent | PointerEvent) => {
    this.host().classList.toggle("qy-alt-held", event.altKey);
  };

  private readonly onBlur = () => this.host().classList.remove("qy-alt-held");

  destroy() {
    window.removeEventListener("keydown", this.onKey, true);
    window.removeEventListener("keyup", this.onKey, true);
    window.removeEventListener("pointermove", this.onKey, true);
    window.removeEventListener("blur", this.onBlur);
    this.onBlur();
  }
}

/** Image selection, toolbar, keys, drags, and paste and drop of image files. */
export function imageController(): Extension {
  return [
    selectedImage,
    textColumn,
    ViewPlugin.fromClass(ColumnKeeper),
    ViewPlugin.fromClass(AltHeld),
    ViewPlugin.fromClass(ToolbarKeeper),
    // The view stays where the user put it while an image is selected.
    EditorView.scrollHandler.of(
      (view) => view.state.field(selectedImage) !== null,
    ),
    // Before every keymap: Backspace, Ctrl+[ and Ctrl+] mean the selected image.
    Prec.highest(
      EditorView.domEventHandlers({
        keydown: (event, view) => keyWithSelection(view, event),
      }),
    ),
    EditorView.domEventHandlers({
      pointerdown(event, view) {
        if (pressOnImage(view, event)) return true;
        if (view.state.field(selectedImage) !== null) select(view, null);
        return false;
      },
      mousedown(event) {
        // The pointer press has handled it; the editor must not start a text selection.
        return (
          event.button === 0 &&
          !!(event.target as HTMLElement | null)?.closest(".cm-image-wrap")
        );
      },
      paste(event, view) {
        const file = [...(event.clipboardData?.items ?? [])]
          .find((item) => item.kind === "file" && IMAGE_TYPE.test(item.type))
          ?.getAsFile();
        if (!file) return false;
        event.preventDefault();
        void insertSaved(view, file, "");
        return true;
      },
      drop(event, view) {
        const files = imageFiles(event.dataTransfer);
        if (files.length === 0) return false;
        event.preventDefault();
        for (const file of files) void insertSaved(view, file, file.name);
        return true;
      },
    }),
  ];
}
