/**
 * The frame and toolbar of the one selected picture: corner handles resize
 * it keeping its proportions, edge handles crop it, and the toolbar restacks,
 * sizes or removes it. Dragging shows a preview; releasing commits one step.
 */
import { useEffect, useRef, useState } from "react";
import { Icon } from "../controls/icons";
import type { CanvasView } from "../ink/canvasView";
import { clampToPage, imageBox, pageIndexAt, pageRect } from "../ink/geometry";
import { layerState } from "../ink/history";
import type { PagedGeometry } from "../ink/paint";
import type { Crop, InkItem, Rect } from "../ink/types";
import { useDocumentStore } from "../shell/store";
import { useInkTools } from "./toolState";

const NONE: readonly string[] = [];
export const SIZE_PRESETS = [25, 33, 50, 67, 80, 100, 150, 200];
const INFINITE_WIDTH = 816;

type Handle = "nw" | "ne" | "sw" | "se" | "n" | "s" | "e" | "w";
const HANDLES: readonly Handle[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

function withBox(item: InkItem, box: Rect): InkItem {
  return {
    ...item,
    pts: [box.x, box.y, 0.5, box.x + box.w, box.y + box.h, 0.5],
  };
}

/** Keeps a box inside the page of its centre on paged canvases. */
function onPage(box: Rect, pages: PagedGeometry | null): Rect {
  if (!pages) return box;
  const placed = clampToPage(box, pages.n, true, pages);
  return { x: placed.x, y: placed.y, w: placed.w, h: placed.h };
}

/** A corner drag: the larger of the horizontal drag and the vertical drag times the ratio, signed by the corner. */
export function resizedBox(
  box: Rect,
  handle: Handle,
  dx: number,
  dy: number,
  alt: boolean,
  pages: PagedGeometry | null,
): Rect {
  const ratio = box.w / box.h;
  const sx = handle.includes("e") ? 1 : -1;
  const sy = handle.includes("s") ? 1 : -1;
  const byX = dx * sx;
  const byY = dy * sy * ratio;
  let change = Math.abs(byY) > Math.abs(byX) ? byY : byX;
  if (alt) change *= 2;
  let max = 20000;
  if (pages)
    max = Math.min(
      max,
      pageRect(pages, pageIndexAt(box.y + box.h / 2, pages.n, pages)).w,
    );
  const w = Math.min(max, Math.max(16, box.w + change));
  const h = w / ratio;
  if (alt)
    return { x: box.x + (box.w - w) / 2, y: box.y + (box.h - h) / 2, w, h };
  const x = sx > 0 ? box.x : box.x + box.w - w;
  const y = sy > 0 ? box.y : box.y + box.h - h;
  return onPage({ x, y, w, h }, pages);
}

/** An edge drag crops that side, in percent of the whole picture, leaving at least 1 % visible. */
export function croppedItem(
  item: InkItem,
  handle: Handle,
  dx: number,
  dy: number,
): InkItem {
  const b = imageBox(item);
  const crop: Crop = item.crop ?? { l: 0, t: 0, r: 0, b: 0 };
  const along = handle === "e" || handle === "w" ? dx : dy;
  const full = handle === "e" || handle === "w" ? b.full.w : b.full.h;
  const sign = handle === "e" || handle === "s" ? -1 : 1;
  const side = ({ w: "l", e: "r", n: "t", s: "b" } as const)[
    handle as "w" | "e" | "n" | "s"
  ];
  const other = ({ l: "r", r: "l", t: "b", b: "t" } as const)[side];
  const percent = Math.max(
    0,
    Math.min(99 - crop[other], crop[side] + (sign * along * 100) / full),
  );
  const next = { ...crop, [side]: percent };
  // The visible box shrinks or grows by the same amount on that side.
  const delta = ((percent - crop[side]) * full) / 100;
  const { box } = b;
  const moved: Rect =
    side === "l"
      ? { ...box, x: box.x + delta, w: box.w - delta }
      : side === "r"
        ? { ...box, w: box.w - delta }
        : side === "t"
          ? { ...box, y: box.y + delta, h: box.h - delta }
          : { ...box, h: box.h - delta };
  return { ...withBox(item, moved), crop: next };
}

export function PictureControls({
  tabId,
  items,
  view,
  pages,
}: {
  readonly tabId: string;
  readonly items: readonly InkItem[];
  readonly view: CanvasView;
  readonly pages: PagedGeometry | null;
}) {
  const tool = useInkTools((state) => state.tool);
  const selection = useInkTools((state) =>
    state.selectionTab === tabId ? state.selection : NONE,
  );
  const [drag, setDrag] = useState<InkItem | null>(null);
  const dragRef = useRef<InkItem | null>(null);
  const [sizesOpen, setSizesOpen] = useState(false);
  const picture =
    selection.length === 1
      ? items.find((item) => item.id === selection[0] && item.kind === "image")
      : undefined;

  useEffect(() => {
    const drop = () => {
      dragRef.current = null;
      setDrag(null);
    };
    window.addEventListener("blur", drop);
    return () => window.removeEventListener("blur", drop);
  }, []);

  if (!picture || tool !== "select") return null;
  const shown = drag ?? picture;
  const { box } = imageBox(shown);
  const left = view.x + box.x * view.s;
  const top = view.y + box.y * view.s;
  const width = box.w * view.s;
  const height = box.h * view.s;
  const store = useDocumentStore.getState;
  const commitMove = (next: InkItem, label: string) => {
    if (
      next.pts.every((v, i) => v === picture.pts[i]) &&
      JSON.stringify(next.crop) === JSON.stringify(picture.crop)
    )
      return;
    store().inkCommit(tabId, {
      kind: "move",
      label,
      add: [next],
      del: [picture],
    });
  };
  const layers = layerState(items, [picture.id]);
  const pageWidth = pages
    ? pageRect(pages, pageIndexAt(box.y + box.h / 2, pages.n, pages)).w
    : INFINITE_WIDTH;
  const preset = SIZE_PRESETS.find(
    (p) => Math.abs(box.w - Math.max(16, (pageWidth * p) / 100)) < 0.5,
  );

  const startHandle = (handle: Handle) => (e: React.PointerEvent) => {
    e.stopPropagation();
    e.preventDefault();
    const target = e.currentTarget as HTMLElement;
    try {
      target.setPointerCapture(e.pointerId);
    } catch {
      // The drag works without capture.
    }
    const x0 = e.clientX;
    const y0 = e.clientY;
    const corner = handle.length === 2;
    const move = (ev: PointerEvent) => {
      const dx = (ev.clientX - x0) / view.s;
      const dy = (ev.clientY - y0) / view.s;
      const next = corner
        ? withBox(
            picture,
            resizedBox(imageBox(picture).box, handle, dx, dy, ev.altKey, pages),
          )
        : croppedItem(picture, handle, dx, dy);
      dragRef.current = next;
      setDrag(next);
    };
    const end = (ev: PointerEvent) => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", end);
      target.removeEventListener("pointercancel", end);
      const next = dragRef.current;
      dragRef.current = null;
      setDrag(null);
      if (ev.type !== "pointerup" || !next) return;
      if (!corner) {
        const c = next.crop ?? { l: 0, t: 0, r: 0, b: 0 };
        const old = picture.crop ?? { l: 0, t: 0, r: 0, b: 0 };
        const total =
          Math.abs(c.l - old.l) +
          Math.abs(c.t - old.t) +
          Math.abs(c.r - old.r) +
          Math.abs(c.b - old.b);
        if (total < 0.05) return;
      }
      commitMove(next, corner ? "Resize" : "Crop");
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", end);
    target.addEventListener("pointercancel", end);
  };

  const sizeTo = (percent: number) => {
    setSizesOpen(false);
    const w = Math.max(16, (pageWidth * percent) / 100);
    const h = (w * box.h) / box.w;
    const cx = box.x + box.w / 2;
    const cy = box.y + box.h / 2;
    commitMove(
      withBox(picture, onPage({ x: cx - w / 2, y: cy - h / 2, w, h }, pages)),
      "Resize",
    );
  };

  const stop = (e: React.PointerEvent) => e.stopPropagation();
  return (
    <>
      <div className="qy-picture-frame" style={{ left, top, width, height }}>
        {HANDLES.map((handle) => (
          <div
            key={handle}
            className={`qy-picture-handle qy-picture-handle-${handle}`}
            data-handle={handle}
            onPointerDown={startHandle(handle)}
          />
        ))}
      </div>
      <div
        className="qy-picture-toolbar"
        role="toolbar"
        aria-label="Picture"
        style={{ left, top: Math.max(4, top - 40) }}
        onPointerDown={stop}
      >
        <button
          type="button"
          title="Send backward (Ctrl+[)"
          aria-label="Send backward (Ctrl+[)"
          disabled={!layers.backward}
          onClick={() => store().inkRestack(tabId, [picture.id], "backward")}
        >
          <Icon name="sendBackward" />
        </button>
        <button
          type="button"
          title="Bring forward (Ctrl+])"
          aria-label="Bring forward (Ctrl+])"
          disabled={!layers.forward}
          onClick={() => store().inkRestack(tabId, [picture.id], "forward")}
        >
          <Icon name="bringForward" />
        </button>
        <button
          type="button"
          title="Image size"
          aria-label="Image size"
          aria-expanded={sizesOpen}
          onClick={() => setSizesOpen(!sizesOpen)}
        >
          <Icon name="imageSize" />
        </button>
        {sizesOpen && (
          <div className="qy-picture-sizes" role="menu">
            {SIZE_PRESETS.map((p) => (
              <button
                key={p}
                type="button"
                role="menuitemradio"
                aria-checked={preset === p}
                onClick={() => sizeTo(p)}
              >
                {p} %
              </button>
            ))}
          </div>
        )}
        <button
          type="button"
          title="Remove image"
          aria-label="Remove image"
          onClick={() => {
            useInkTools.getState().select(tabId, []);
            store().inkCommit(tabId, {
              kind: "delete",
              label: "Delete",
              add: [],
              del: [picture],
            });
          }}
        >
          <Icon name="deleteSelection" />
        </button>
      </div>
    </>
  );
}
