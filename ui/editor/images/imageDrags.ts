/**
 * Pointer drags on an image: corner resize, edge crop, sticker rotation and
 * moves of stickers and flat images (Alt copies). The DOM follows the pointer; the text changes
 * once, on release. A cancel (pointer cancel, window blur, lost capture)
 * puts everything back.
 */
import type { EditorView } from "@codemirror/view";
import type { Corner, Edge } from "./imageDom";
import {
  DEFAULT_POS,
  pictureSize,
  recordOf,
  setLayoutRecord,
} from "./imageDom";
import {
  cropRule,
  flatMaxWidth,
  resizeRule,
  settledCrop,
  unrotated,
} from "./dragRules";
import { IMAGE_EVENT, imageAt, nextZ, replaceImage } from "./imageCommands";
import { blockDrop, moveImage, type ImageDrop } from "./imageMove";
import { writeImage, type ImageRecord } from "./imageMarkdown";
import { selectImage } from "./imageSelection";
import { MAX_WIDTH, normalRotation } from "../imageTitle";

const MOVE_THRESHOLD = 4;

export type DragKind =
  | { readonly kind: "resize"; readonly corner: Corner }
  | { readonly kind: "crop"; readonly edge: Edge }
  | { readonly kind: "rotate" }
  | { readonly kind: "move-sticker" }
  | { readonly kind: "move-flat" };

interface Drag {
  move(event: PointerEvent): void;
  finish(event: PointerEvent): void;
  cancel(): void;
}

let current: { drag: Drag; stop: () => void } | null = null;

/** Ends the drag in progress without writing anything. */
export function cancelDrag(): void {
  current?.drag.cancel();
  current?.stop();
  current = null;
}

function frameOf(wrap: HTMLElement): HTMLElement | null {
  return wrap.querySelector<HTMLElement>(":scope > .cm-image-frame");
}

/** Where a flat image dragged to the pointer would land, or null off the text. */
function dropAt(
  view: EditorView,
  inline: boolean,
  x: number,
  y: number,
): ImageDrop | null {
  if (inline) {
    const pos = view.posAtCoords({ x, y });
    return pos === null ? null : { kind: "inline", pos };
  }
  const height = y - view.documentTop;
  const block = view.lineBlockAtHeight(height);
  const line = view.state.doc.lineAt(block.from).number;
  return blockDrop(view.state, line, height < block.top + block.height / 2);
}

/** The drop caret or drop line of `drop`, placed on screen (fixed). */
function showDrop(view: EditorView, marker: HTMLElement, drop: ImageDrop) {
  let box: { left: number; top: number; width: number; height: number };
  if (drop.kind === "inline") {
    const at = view.coordsAtPos(drop.pos);
    if (!at) return;
    box = {
      left: at.left - 1,
      top: at.top,
      width: 2,
      height: at.bottom - at.top,
    };
  } else {
    const line = view.state.doc.line(drop.line);
    const block = view.lineBlockAt(line.from);
    const content = view.contentDOM.getBoundingClientRect();
    const edge = view.documentTop + (drop.after ? block.bottom : block.top);
    box = {
      left: content.left,
      top: edge - 1,
      width: content.width,
      height: 2,
    };
  }
  marker.hidden = false;
  Object.assign(marker.style, {
    left: `${box.left}px`,
    top: `${box.top}px`,
    width: `${box.width}px`,
    height: `${box.height}px`,
  });
}

/** Writes `record` for the image starting at `from`, keeping it selected. */
function commit(view: EditorView, from: number, record: ImageRecord) {
  const image = imageAt(view.state, from);
  if (!image) return;
  view.dispatch({
    ...replaceImage(image, record),
    effects: selectImage.of(from),
  });
}

function without<K extends keyof ImageRecord>(
  record: ImageRecord,
  key: K,
): ImageRecord {
  const copy = { ...record };
  delete copy[key];
  return copy;
}

function makeDrag(
  view: EditorView,
  wrap: HTMLElement,
  handle: HTMLElement,
  kind: DragKind,
  start: PointerEvent,
): Drag | null {
  const record = recordOf(wrap);
  const frame = frameOf(wrap);
  const img = frame?.querySelector<HTMLImageElement>("img.cm-img");
  const from = Number(wrap.dataset.imageFrom);
  if (!record || !frame || !img || !Number.isFinite(from)) return null;
  const sticker = record.align === "sticker";
  const w0 = frame.offsetWidth;
  const h0 = frame.offsetHeight;
  const startWidth = frame.style.width;
  const restore = () => {
    frame.style.width = startWidth;
    frame.style.translate = "";
    handle.classList.remove("cm-image-snapped");
    setLayoutRecord(wrap, record);
  };
  const moved = (event: PointerEvent) =>
    unrotated(
      event.clientX - start.clientX,
      event.clientY - start.clientY,
      record.rotate,
    );
  const pos = record.pos ?? DEFAULT_POS;

  switch (kind.kind) {
    case "resize": {
      const max = sticker
        ? MAX_WIDTH
        : flatMaxWidth(view.contentDOM.clientWidth);
      let latest = record;
      return {
        move(event) {
          const { dx, dy } = moved(event);
          const result = resizeRule(kind.corner, w0, h0, dx, dy, max);
          latest = { ...record, width: result.width };
          if (sticker)
            latest = {
              ...latest,
              pos: {
                x: Math.max(0, Math.round(pos.x + result.shiftX)),
                y: Math.max(0, Math.round(pos.y + result.shiftY)),
              },
            };
          frame.style.width = `${result.width}px`;
          setLayoutRecord(wrap, latest);
        },
        finish() {
          if (latest.width === undefined || Math.round(w0) === latest.width) {
            restore();
            return;
          }
          commit(view, from, latest);
        },
        cancel: restore,
      };
    }
    case "crop": {
      const natural = pictureSize(img);
      if (!natural) return null;
      let latest: ReturnType<typeof cropRule> | null = null;
      const turned = record.rotate !== 0;
      return {
        move(event) {
          const { dx, dy } = moved(event);
          latest = cropRule(kind.edge, w0, h0, natural, record.crop, dx, dy, {
            snap: true,
            bleed: true,
          });
          handle.classList.toggle("cm-image-snapped", latest.snapped);
          const live: ImageRecord = {
            ...record,
            crop: latest.crop,
            ratio: latest.ratio,
            width: latest.width,
          };
          frame.style.width = `${latest.width}px`;
          if (sticker && !turned)
            setLayoutRecord(wrap, {
              ...live,
              pos: {
                x: Math.max(0, pos.x + latest.shiftX),
                y: Math.max(0, pos.y + latest.shiftY),
              },
            });
          else {
            if (!turned)
              frame.style.translate = `${latest.shiftX}px ${latest.shiftY}px`;
            setLayoutRecord(wrap, live);
          }
        },
        finish() {
          if (!latest) return restore();
          const settled = settledCrop(latest, natural);
          let next: ImageRecord = {
            ...record,
            crop: settled.crop,
            width: settled.width,
          };
          next =
            settled.ratio === undefined
              ? without(next, "ratio")
              : { ...next, ratio: settled.ratio };
          if (sticker && !turned)
            next = {
              ...next,
              pos: {
                x: Math.max(0, Math.round(pos.x + latest.shiftX)),
                y: Math.max(0, Math.round(pos.y + latest.shiftY)),
              },
            };
          frame.style.translate = "";
          commit(view, from, next);
        },
        cancel: restore,
      };
    }
    case "rotate": {
      const box = frame.getBoundingClientRect();
      const cx = box.left + box.width / 2;
      const cy = box.top + box.height / 2;
      const angleOf = (event: PointerEvent) =>
        (Math.atan2(event.clientY - cy, event.clientX - cx) * 180) / Math.PI;
      const startAngle = angleOf(start);
      const badge = document.createElement("div");
      badge.className = "qy-tooltip cm-image-badge";
      document.body.append(badge);
      let rotate = record.rotate;
      const stop = () => badge.remove();
      return {
        move(event) {
          const turned = record.rotate + angleOf(event) - startAngle;
          rotate = normalRotation(
            event.shiftKey ? Math.round(turned / 15) * 15 : turned,
          );
          const shown = rotate > 180 ? rotate - 360 : rotate;
          badge.textContent = `${shown}°`;
          badge.style.left = `${event.clientX + 34}px`;
          badge.style.top = `${event.clientY + 22}px`;
          setLayoutRecord(wrap, { ...record, rotate });
        },
        finish() {
          stop();
          if (rotate === record.rotate) return restore();
          commit(view, from, { ...record, rotate });
        },
        cancel() {
          stop();
          restore();
        },
      };
    }
    case "move-sticker": {
      let next = pos;
      let started = false;
      let alt = start.altKey;
      return {
        move(event) {
          alt = event.altKey;
          const dx = event.clientX - start.clientX;
          const dy = event.clientY - start.clientY;
          if (!started && Math.hypot(dx, dy) < MOVE_THRESHOLD) return;
          started = true;
          next = {
            x: Math.max(0, Math.round(pos.x + dx)),
            y: Math.max(0, Math.round(pos.y + dy)),
          };
          setLayoutRecord(wrap, { ...record, pos: next });
        },
        finish() {
          if (!started) return;
          if (!alt) return commit(view, from, { ...record, pos: next });
          restore();
          const image = imageAt(view.state, from);
          if (!image) return;
          const copy = writeImage({
            ...record,
            pos: next,
            z: nextZ(view.state),
          });
          view.dispatch({
            changes: { from: image.to, insert: ` ${copy}` },
            effects: selectImage.of(image.to + 1),
            userEvent: IMAGE_EVENT,
          });
        },
        cancel: restore,
      };
    }
    case "move-flat": {
      const inline = record.align === "inline";
      const marker = document.createElement("div");
      marker.className = inline ? "qy-drop-caret" : "qy-drop-line";
      marker.hidden = true;
      document.body.append(marker);
      let drop: ImageDrop | null = null;
      let started = false;
      let alt = start.altKey;
      return {
        move(event) {
          alt = event.altKey;
          const dx = event.clientX - start.clientX;
          const dy = event.clientY - start.clientY;
          if (!started && Math.hypot(dx, dy) < MOVE_THRESHOLD) return;
          started = true;
          drop = dropAt(view, inline, event.clientX, event.clientY);
          if (drop) showDrop(view, marker, drop);
          else marker.hidden = true;
        },
        finish() {
          marker.remove();
          const image = imageAt(view.state, from);
          if (!started || !drop || !image) return;
          const spec = moveImage(view.state, image, drop, alt);
          if (spec) view.dispatch(spec);
        },
        cancel: () => marker.remove(),
      };
    }
  }
}

/** Starts a drag on `wrap`; any drag in progress is cancelled first. */
export function startDrag(
  view: EditorView,
  wrap: HTMLElement,
  handle: HTMLElement,
  kind: DragKind,
  event: PointerEvent,
): boolean {
  cancelDrag();
  const drag = makeDrag(view, wrap, handle, kind, event);
  if (!drag) return false;
  const classes = ["cm-image-resizing"];
  if (kind.kind === "resize" || kind.kind === "crop")
    classes.push("cm-image-dragging");
  wrap.classList.add(...classes);
  try {
    handle.setPointerCapture(event.pointerId);
  } catch {
    // A synthetic pointer has nothing to capture; window listeners still follow it.
  }
  const onMove = (e: PointerEvent) => drag.move(e);
  const onUp = (e: PointerEvent) => {
    stop();
    current = null;
    drag.finish(e);
  };
  const onCancel = () => cancelDrag();
  const stop = () => {
    wrap.classList.remove(...classes);
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
    window.removeEventListener("pointercancel", onCancel);
    window.removeEventListener("blur", onCancel);
    handle.removeEventListener("lostpointercapture", onLost);
  };
  const onLost = () => {
    // Release ends with a lost capture too; only a loss mid-drag cancels.
    if (current?.drag === drag)
      setTimeout(() => current?.drag === drag && cancelDrag());
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", onUp);
  window.addEventListener("pointercancel", onCancel);
  window.addEventListener("blur", onCancel);
  handle.addEventListener("lostpointercapture", onLost);
  current = { drag, stop };
  return true;
}
