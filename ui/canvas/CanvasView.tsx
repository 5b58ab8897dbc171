/**
 * A canvas tab: the paper, the committed ink drawn by the tiled renderer,
 * the stroke being drawn (wet ink, or an SVG preview where low-latency
 * drawing is not offered) and the input of the ink tools.
 */
import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
} from "react";
import { showError } from "../controls/messages";
import {
  type AreaSize,
  type CanvasView as View,
  type ViewPages,
} from "../ink/canvasView";
import { draw } from "../ink/draw";
import { followsTheme } from "../ink/inkFlip";
import {
  pageAt,
  pageCount,
  pageRect,
  pageSize,
  stackHeight,
  strokePage,
} from "../ink/geometry";
import { itemsAt } from "../ink/model";
import {
  adaptColor,
  type InkAdaptation,
  type PagedGeometry,
} from "../ink/paint";
import { TiledRenderer, rendererStats } from "../ink/tiledRenderer";
import { visibleRect } from "../ink/tiles";
import type { CanvasSpec, InkItem, Rect } from "../ink/types";
import { WetInk } from "../ink/wetInk";
import { PdfPaper } from "../pdf/view/PdfPaper";
import { PdfTextWorld } from "../pdf/view/PdfTextWorld";
import type { TabRecord } from "../shell/documents/tabRecord";
import { readBinary } from "../shell/host/bridge";
import { connection } from "../shell/host/transport";
import { useDocumentStore } from "../shell/store";
import { systemPrefersDark, themeIsDark } from "../shell/workspace/themeToggle";
import { Pages } from "./canvasPaper";
import { InkFlipDialog, useInkFlip } from "./InkFlipDialog";
import { InkGestures, type InkPreview } from "./inkGestures";
import { InkTrail } from "./inkTrail";
import { PictureControls } from "./PictureControls";
import {
  CANVAS_FILES_EVENT,
  readDroppedPictures,
  type DroppedPaths,
} from "./droppedPictures";
import { insertPictures } from "./pictureInsert";
import { useInkTools } from "./toolState";
import { useCanvasKeys } from "./useCanvasKeys";
import { useAreaSize, useCanvasView } from "./useCanvasView";
import "../styles/canvas.css";

const SETTLE_MS = 160;
/**
 * Items drawn as SVG while the bitmaps of the view are not painted yet: a
 * bound, so that a dense canvas opening does not block input on its SVG.
 */
const FALLBACK_ITEMS = 300;

// Pages served by the test server expose what the renderers hold, for benchmarks.
if (connection.mode === "http")
  (
    window as { quilloryCanvasStats?: typeof rendererStats }
  ).quilloryCanvasStats = rendererStats;
const INFINITE: CanvasSpec = { bg: "infinite", pages: 1 };

/** Whether a canvas follows the app theme, and then the background its ink is adapted to. */
export function inkAdaptation(
  spec: CanvasSpec,
  appDark: boolean,
): InkAdaptation {
  if (!followsTheme(spec) || spec.inkAdapt === false) return null;
  if (spec.inkAdapt === "dark" || spec.inkAdapt === "light")
    return spec.inkAdapt;
  return appDark ? "dark" : "light";
}

function useAppDark(): boolean {
  const theme = useDocumentStore((state) => state.settings.theme);
  return themeIsDark(theme, systemPrefersDark());
}

export function CanvasView({
  tab,
  active,
}: {
  readonly tab: TabRecord;
  readonly active: boolean;
}) {
  const spec = tab.canvas ?? INFINITE;
  const paged = spec.bg !== "infinite";
  const count = pageCount(spec);
  const geometry = paged ? pageSize(spec) : null;
  const pages = useMemo<PagedGeometry | null>(
    () => (geometry ? { ...geometry, n: count } : null),
    [geometry, count],
  );
  const viewPages = useMemo<ViewPages>(
    () => (geometry ? { g: geometry, n: count } : null),
    [geometry, count],
  );
  const appDark = useAppDark();
  const adapt = inkAdaptation(spec, appDark);
  const items = useMemo(() => [...itemsAt(tab.ink).values()], [tab.ink]);
  const disabled = !!tab.inkLoadError;
  const [flipQuestion, flipAnswered] = useInkFlip(
    tab,
    appDark,
    active,
    items.length > 0,
  );

  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const size = useAreaSize(area);
  const control = useCanvasView(tab.id, size, viewPages, active);
  const { view } = control;
  const tool = useInkTools((state) => state.tool);
  const eraserSize = useInkTools((state) => state.prefs.eraserSize);
  const [preview, setPreview] = useState<InkPreview>({ kind: "none" });
  const [eraser, setEraser] = useState<{
    x: number;
    y: number;
    pressed: boolean;
  } | null>(null);

  const live = useRef({
    items,
    view,
    size,
    adapt,
    pages,
    tabId: tab.id,
    control,
  });
  live.current = { items, view, size, adapt, pages, tabId: tab.id, control };

  const { renderer, covered } = useRenderer(
    area,
    items,
    preview,
    adapt,
    pages,
    view,
    size,
  );
  const wet = useRef<WetInk | null>(null);
  const [wetShown, setWetShown] = useState(false);

  const gestures = useMemo(
    () =>
      new InkGestures({
        tabId: tab.id,
        toDoc: (cx, cy) => {
          const v = live.current.view ?? { x: 0, y: 0, s: 1 };
          const r = area?.getBoundingClientRect();
          return [
            (cx - (r?.left ?? 0) - v.x) / v.s,
            (cy - (r?.top ?? 0) - v.y) / v.s,
          ];
        },
        zoom: () => live.current.view?.s ?? 1,
        items: () => live.current.items,
        tool: () => useInkTools.getState().tool,
        prefs: () => useInkTools.getState().prefs,
        pageAt: (x, y) => {
          const p = live.current.pages;
          return p ? pageAt(x, y, p.n, p) : null;
        },
        commit: (change) =>
          useDocumentStore.getState().inkCommit(tab.id, change),
        preview: (next) => {
          if (next.kind === "draw" && next.fresh && area && live.current.view) {
            const clip = clipFor(next.item, live.current.pages);
            wet.current ??= new WetInk();
            setWetShown(
              wet.current.begin(
                next.item,
                { element: area, view: live.current.view },
                live.current.adapt,
                clip,
              ),
            );
          } else if (next.kind === "draw") wet.current?.update(next.item);
          else {
            wet.current?.finish();
            setWetShown(false);
          }
          setPreview(next);
        },
        pan: (dx, dy) => live.current.control.pan(dx, dy),
        select: (ids) => useInkTools.getState().select(tab.id, ids),
        selection: () => {
          const state = useInkTools.getState();
          return state.selectionTab === tab.id ? state.selection : [];
        },
        erasing: (on) =>
          setEraser((old) => (old ? { ...old, pressed: on } : old)),
      }),
    [tab.id, area],
  );

  // A change to the ink from elsewhere (undo, redo, a jump, a paste) cancels the running gesture.
  const seenInk = useRef(tab.ink);
  useEffect(() => {
    if (seenInk.current !== tab.ink) gestures.inkChanged();
    seenInk.current = tab.ink;
  }, [tab.ink, gestures]);

  useEffect(() => {
    if (active) return;
    gestures.cancel();
  }, [active, gestures]);

  useEffect(() => {
    const cancel = () => gestures.cancel();
    window.addEventListener("qy-ink-cancel", cancel);
    window.addEventListener("blur", cancel);
    return () => {
      window.removeEventListener("qy-ink-cancel", cancel);
      window.removeEventListener("blur", cancel);
      gestures.cancel();
    };
  }, [gestures]);

  useEffect(() => () => wet.current?.dispose(), []);

  // Raw updates reach the stroke ahead of the coalesced moves while wet ink shows it.
  const wetOn = useRef(false);
  wetOn.current = wetShown;
  useEffect(() => {
    if (!area) return;
    const onRaw = (event: Event) => {
      if (wetOn.current) gestures.raw(event as PointerEvent);
    };
    area.addEventListener("pointerrawupdate", onRaw);
    return () => area.removeEventListener("pointerrawupdate", onRaw);
  }, [area, gestures]);
  const trail = useMemo(() => (area ? new InkTrail(area) : null), [area]);

  useTouchAndWheel(area, gestures, control);
  useCanvasKeys(active && !disabled, tab.id, gestures, control, size);
  usePictureSources(active && !disabled, area, tab.id, () => live.current);

  const onPointer =
    (kind: "down" | "move" | "up" | "cancel") => (e: React.PointerEvent) => {
      if (disabled) return;
      const native = e.nativeEvent;
      if (e.pointerType === "touch") return;
      if (kind === "down") {
        try {
          (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        } catch {
          // The gesture runs without capture.
        }
        gestures.down(native);
      } else if (kind === "move") {
        if (
          useInkTools.getState().tool === "eraser" ||
          gestures.active === "erase"
        ) {
          const r = area!.getBoundingClientRect();
          setEraser((old) => ({
            x: e.clientX - r.left,
            y: e.clientY - r.top,
            pressed: old?.pressed ?? false,
          }));
        }
        gestures.move(native);
        if (gestures.active === "draw" && e.pointerType === "pen") {
          const { tool: current, prefs } = useInkTools.getState();
          const settings =
            current === "highlighter" ? prefs.highlighter : prefs.pen;
          trail?.update(
            native,
            adaptColor(settings.color, live.current.adapt),
            settings.size * (live.current.view?.s ?? 1),
          );
        }
      } else if (kind === "up") gestures.up(native);
      else gestures.cancel();
    };

  const s = view?.s ?? 1;
  const transform = view
    ? `translate(${view.x}px, ${view.y}px) scale(${s})`
    : "none";
  const grid = !paged && view ? gridStyle(view) : undefined;
  const cursor =
    tool === "select" ? "grab" : tool === "eraser" ? "none" : "default";
  const drawn = preview.kind === "draw" && !wetShown ? preview.item : null;

  return (
    <>
      <div
        ref={setArea}
        className={`qy-canvas-area${paged ? "" : ` qy-canvas-grid${appDark ? " qy-canvas-dark" : ""}`}`}
        style={{ ...grid, cursor }}
        data-tab={tab.id}
        data-view={view ? `${view.x},${view.y},${view.s}` : undefined}
        data-sharp={renderer?.isSharp() ? "true" : undefined}
        onPointerDown={onPointer("down")}
        onPointerMove={onPointer("move")}
        onPointerUp={onPointer("up")}
        onPointerCancel={onPointer("cancel")}
        onPointerLeave={() => setEraser((old) => (old?.pressed ? old : null))}
        onContextMenu={(e) => e.preventDefault()}
      >
        {paged && view && geometry && (
          <div
            className="qy-canvas-paper"
            style={{ transform, height: stackHeight(geometry, count) }}
          >
            {spec.bg === "pdf" ? (
              <PdfPaper
                spec={spec}
                path={tab.path}
                geometry={geometry}
                count={count}
                view={view}
                size={size}
              />
            ) : (
              <Pages
                spec={spec}
                geometry={geometry}
                count={count}
                appDark={appDark}
              />
            )}
          </div>
        )}
        {spec.bg === "pdf" && area && view && geometry && (
          <PdfTextWorld
            spec={spec}
            path={tab.path}
            geometry={geometry}
            count={count}
            view={view}
            size={size}
            area={area}
            items={items}
            selecting={active && !disabled && tool === "select"}
          />
        )}
        {renderer && !covered && view && (
          <FallbackInk
            items={renderer.fallbackItems(FALLBACK_ITEMS)}
            view={view}
            size={size}
            adapt={adapt}
            pages={pages}
          />
        )}
        {drawn && view && (
          <svg className="qy-ink-preview" width={size.w} height={size.h}>
            <g transform={`translate(${view.x} ${view.y}) scale(${s})`}>
              <PreviewPath item={drawn} adapt={adapt} />
            </g>
          </svg>
        )}
        {active && !disabled && view && (
          <PictureControls
            tabId={tab.id}
            items={items}
            view={view}
            pages={pages}
          />
        )}
        {eraser && tool === "eraser" && (
          <div
            className={`qy-ink-eraser${eraser.pressed ? " pressed" : ""}`}
            style={{
              left: eraser.x - (eraserSize * s) / 2,
              top: eraser.y - (eraserSize * s) / 2,
              width: eraserSize * s,
              height: eraserSize * s,
            }}
          />
        )}
      </div>
      {/* Outside the area: events in the dialog must not reach the ink layer. */}
      {flipQuestion && (
        <InkFlipDialog question={flipQuestion} onDone={flipAnswered} />
      )}
    </>
  );
}

function PreviewPath({
  item,
  adapt,
}: {
  readonly item: InkItem;
  readonly adapt: InkAdaptation;
}) {
  const record = draw(item);
  return (
    <path
      d={record.d}
      fill={record.fill === "none" ? "none" : adaptColor(record.fill, adapt)}
      fillOpacity={record.fillOpacity ?? 1}
      stroke={
        record.stroke === "none" ? "none" : adaptColor(record.stroke, adapt)
      }
      strokeWidth={record.sw}
      strokeOpacity={record.strokeOpacity ?? 1}
      strokeLinecap="round"
      strokeLinejoin="round"
      opacity={record.opacity}
    />
  );
}

/** The ink in view as SVG, each item clipped to its page, shown until the bitmaps cover the view. */
function FallbackInk({
  items,
  view,
  size,
  adapt,
  pages,
}: {
  readonly items: readonly InkItem[];
  readonly view: View;
  readonly size: AreaSize;
  readonly adapt: InkAdaptation;
  readonly pages: PagedGeometry | null;
}) {
  const clips = new Map<number, Rect>();
  const clipOf = (item: InkItem) => {
    if (!pages) return null;
    const page = strokePage(item, pages.n, pages);
    if (!clips.has(page)) clips.set(page, pageRect(pages, page));
    return page;
  };
  const placed = items.map((item) => ({ item, page: clipOf(item) }));
  return (
    <svg
      className="qy-ink-preview qy-ink-fallback"
      width={size.w}
      height={size.h}
    >
      <defs>
        {[...clips].map(([page, r]) => (
          <clipPath key={page} id={`qy-fallback-page-${page}`}>
            <rect x={r.x} y={r.y} width={r.w} height={r.h} />
          </clipPath>
        ))}
      </defs>
      <g transform={`translate(${view.x} ${view.y}) scale(${view.s})`}>
        {placed.map(({ item, page }) => (
          <g
            key={item.id}
            clipPath={
              page === null ? undefined : `url(#qy-fallback-page-${page})`
            }
          >
            <PreviewPath item={item} adapt={adapt} />
          </g>
        ))}
      </g>
    </svg>
  );
}

function clipFor(item: InkItem, pages: PagedGeometry | null) {
  if (!pages) return null;
  const [x = 0, y = 0] = item.pts;
  const i = pageAt(x, y, pages.n, pages);
  if (i < 0) return null;
  const top = pages.tops?.[i] ?? i * (pages.h + 28);
  const size = pages.sizes?.[i] ?? pages;
  return { x: (pages.w - size.w) / 2, y: top, w: size.w, h: size.h };
}

function gridStyle(view: View): CSSProperties {
  let cell = 32 * view.s;
  while (cell < 20) cell *= 2;
  while (cell > 40) cell /= 2;
  return {
    backgroundSize: `${cell}px ${cell}px`,
    backgroundPosition: `${view.x}px ${view.y}px`,
  };
}

/** The renderer of a shown canvas: made when the area appears, disposed when it goes. */
function useRenderer(
  area: HTMLDivElement | null,
  items: readonly InkItem[],
  preview: InkPreview,
  adapt: InkAdaptation,
  pages: PagedGeometry | null,
  view: View | null,
  size: AreaSize,
): { renderer: TiledRenderer | null; covered: boolean } {
  const [renderer, setRenderer] = useState<TiledRenderer | null>(null);
  const [, setSharp] = useState(0);
  const [covered, setCovered] = useState(false);
  useEffect(() => {
    if (!area) return;
    const made = new TiledRenderer();
    made.onSettled = () => setSharp((n) => n + 1);
    made.onCoverage = setCovered;
    area.prepend(made.element);
    setRenderer(made);
    return () => {
      made.element.remove();
      made.dispose();
      setRenderer(null);
    };
  }, [area]);
  const shown = preview.kind === "erase" ? preview.items : items;
  // While the bitmaps do not cover the view its SVG stand-in follows the items and the view.
  useEffect(() => {
    if (!renderer) return;
    renderer.setItems(shown, adapt, pages);
    if (!renderer.isCovered()) setSharp((n) => n + 1);
  }, [renderer, shown, adapt, pages]);
  useEffect(() => {
    if (!renderer || !view || size.w <= 0) return;
    renderer.setView(view, size, true);
    if (!renderer.isCovered()) setSharp((n) => n + 1);
    const timer = setTimeout(
      () => renderer.setView(view, size, false),
      SETTLE_MS,
    );
    return () => clearTimeout(timer);
  }, [renderer, view, size]);
  return { renderer, covered: covered && renderer !== null };
}

/** Touch pinches and wheel input; the wheel listener is not passive so Ctrl + wheel never zooms the page. */
function useTouchAndWheel(
  area: HTMLDivElement | null,
  gestures: InkGestures,
  control: ReturnType<typeof useCanvasView>,
): void {
  const controlRef = useRef(control);
  controlRef.current = control;
  useEffect(() => {
    if (!area) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      controlRef.current.wheel(event, area.getBoundingClientRect());
    };
    const touches = new Map<number, { x: number; y: number }>();
    let pinch: { d: number; mx: number; my: number } | null = null;
    const spread = () => {
      const [a, b] = [...touches.values()];
      if (!a || !b) return null;
      return {
        d: Math.hypot(a.x - b.x, a.y - b.y),
        mx: (a.x + b.x) / 2,
        my: (a.y + b.y) / 2,
      };
    };
    const onDown = (event: PointerEvent) => {
      if (event.pointerType !== "touch") return;
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (touches.size === 1) gestures.down(event);
      if (touches.size === 2) {
        window.dispatchEvent(new Event("qy-ink-cancel"));
        pinch = spread();
      }
    };
    const onMove = (event: PointerEvent) => {
      if (!touches.has(event.pointerId)) return;
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (touches.size === 1) return gestures.move(event);
      const next = spread();
      const view = controlRef.current.view;
      if (!pinch || !next || !view || pinch.d <= 0) return;
      const r = area.getBoundingClientRect();
      controlRef.current.pan(next.mx - pinch.mx, next.my - pinch.my);
      controlRef.current.zoomTo(
        view.s * (next.d / pinch.d),
        next.mx - r.left,
        next.my - r.top,
      );
      pinch = next;
    };
    const onUp = (event: PointerEvent) => {
      if (!touches.has(event.pointerId)) return;
      if (touches.size === 1) gestures.up(event);
      touches.delete(event.pointerId);
      if (touches.size < 2) pinch = null;
    };
    area.addEventListener("wheel", onWheel, { passive: false });
    area.addEventListener("pointerdown", onDown);
    area.addEventListener("pointermove", onMove);
    area.addEventListener("pointerup", onUp);
    area.addEventListener("pointercancel", onUp);
    return () => {
      area.removeEventListener("wheel", onWheel);
      area.removeEventListener("pointerdown", onDown);
      area.removeEventListener("pointermove", onMove);
      area.removeEventListener("pointerup", onUp);
      area.removeEventListener("pointercancel", onUp);
    };
  }, [area, gestures]);
}

interface LiveCanvas {
  readonly view: View | null;
  readonly size: AreaSize;
  readonly pages: PagedGeometry | null;
}

/** Pictures pasted, dropped or sent with `qy-canvas-image` while the canvas is active. */
function usePictureSources(
  active: boolean,
  area: HTMLDivElement | null,
  tabId: string,
  live: () => LiveCanvas,
): void {
  useEffect(() => {
    if (!active || !area) return;
    const insert = (files: readonly Blob[], x?: number, y?: number) => {
      const { view, size, pages } = live();
      if (!view) return;
      const r = area.getBoundingClientRect();
      const at =
        x === undefined || y === undefined
          ? { x: size.w / 2, y: size.h / 2 }
          : { x: x - r.left, y: y - r.top };
      insertPictures(files, tabId, {
        point: [(at.x - view.x) / view.s, (at.y - view.y) / view.s],
        visible: visibleRect(view, size),
        pages,
        step: 24 / view.s,
      }).catch(
        (error: unknown) => void showError("Cannot insert picture", error),
      );
    };
    const onPaste = (event: ClipboardEvent) => {
      const focus = document.activeElement;
      if (
        focus instanceof HTMLInputElement ||
        focus instanceof HTMLTextAreaElement
      )
        return;
      if (focus instanceof HTMLElement && focus.isContentEditable) return;
      const files = [...(event.clipboardData?.files ?? [])].filter((f) =>
        f.type.startsWith("image/"),
      );
      if (!files.length) return;
      event.preventDefault();
      insert(files);
    };
    const onDragOver = (event: DragEvent) => event.preventDefault();
    const onDrop = (event: DragEvent) => {
      const files = [...(event.dataTransfer?.files ?? [])];
      if (!files.length) return;
      event.preventDefault();
      insert(files, event.clientX, event.clientY);
    };
    const onImage = (event: Event) => {
      const detail = (
        event as CustomEvent<{ blob?: Blob; x?: number; y?: number }>
      ).detail;
      if (detail?.blob instanceof Blob)
        insert([detail.blob], detail.x, detail.y);
    };
    const onFiles = (event: Event) => {
      const { paths, x, y } = (event as CustomEvent<DroppedPaths>).detail;
      readDroppedPictures(paths, readBinary)
        .then((files) => insert(files, x, y))
        .catch(
          (error: unknown) => void showError("Cannot insert picture", error),
        );
    };
    window.addEventListener("paste", onPaste);
    area.addEventListener("dragover", onDragOver);
    area.addEventListener("drop", onDrop);
    window.addEventListener("qy-canvas-image", onImage);
    window.addEventListener(CANVAS_FILES_EVENT, onFiles);
    return () => {
      window.removeEventListener("paste", onPaste);
      area.removeEventListener("dragover", onDragOver);
      area.removeEventListener("drop", onDrop);
      window.removeEventListener("qy-canvas-image", onImage);
      window.removeEventListener(CANVAS_FILES_EVENT, onFiles);
    };
  }, [active, area, tabId, live]);
}
