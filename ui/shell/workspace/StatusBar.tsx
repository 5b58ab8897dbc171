/** The bar at the bottom of the page editor: sidebar, zoom, view and theme toggles, and counts. */
import { useMemo, useSyncExternalStore } from "react";
import { Icon } from "../../controls/icons";
import { findCodeLanguage } from "../../editor/codeLanguages";
import { editorStats, subscribeEditorStats } from "../../editor/editorStats";
import { countText } from "../../editor/textCounts";
import { pageCount } from "../../ink/geometry";
import type { TabRecord } from "../documents/tabRecord";
import { useDocumentStore } from "../store";
import {
  CANVAS_ZOOM_MAX,
  CANVAS_ZOOM_MIN,
  CANVAS_ZOOM_STEP,
  requestCanvasZoom,
  useCanvasZoom,
} from "./canvasZoom";
import { systemPrefersDark, themeIsDark, toggledTheme } from "./themeToggle";
import {
  ZOOM_DEFAULT,
  ZOOM_KEY_STEP,
  ZOOM_MAX,
  ZOOM_MIN,
  resetZoom,
  setZoom,
} from "./zoom";

interface ZoomModel {
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  change(value: number): void;
  reset(): void;
}

function ZoomGroup({
  model,
  pages,
}: {
  readonly model: ZoomModel;
  readonly pages?: number;
}) {
  const { value, min, max, step } = model;
  return (
    <div className="qy-status-zoom">
      {pages !== undefined && (
        <span className="qy-status-pages">
          {pages} {pages === 1 ? "page" : "pages"}
        </span>
      )}
      <button
        type="button"
        className="qy-status-btn"
        title="Zoom out"
        aria-label="Zoom out"
        disabled={value <= min}
        onClick={() => model.change(Math.max(min, value - step))}
      >
        <Icon name="zoomOut" />
      </button>
      <span className="qy-status-slider">
        <input
          type="range"
          aria-label="Zoom"
          min={min}
          max={max}
          step={5}
          value={value}
          onChange={(event) => model.change(Number(event.target.value))}
        />
        <span className="qy-status-bubble" aria-hidden="true">
          {value}%
        </span>
      </span>
      <button
        type="button"
        className="qy-status-btn"
        title="Zoom in"
        aria-label="Zoom in"
        disabled={value >= max}
        onClick={() => model.change(Math.min(max, value + step))}
      >
        <Icon name="zoomIn" />
      </button>
      <span
        className="qy-status-zoom-value"
        title="Double-click to reset zoom"
        onDoubleClick={model.reset}
      >
        {value}%
      </span>
    </div>
  );
}

function useTextZoom(): ZoomModel {
  const value = useDocumentStore((state) => state.settings.zoom);
  return {
    value,
    min: ZOOM_MIN,
    max: ZOOM_MAX,
    step: ZOOM_KEY_STEP,
    change: setZoom,
    reset: resetZoom,
  };
}

function useCanvasZoomModel(): ZoomModel {
  const value = useCanvasZoom();
  return {
    value,
    min: CANVAS_ZOOM_MIN,
    max: CANVAS_ZOOM_MAX,
    step: CANVAS_ZOOM_STEP,
    change: requestCanvasZoom,
    reset: () => requestCanvasZoom(ZOOM_DEFAULT),
  };
}

function CanvasZoom({ tab }: { readonly tab: TabRecord }) {
  // Only paged canvases count pages; an infinite one has no page edges.
  const paged = tab.canvas !== undefined && tab.canvas.bg !== "infinite";
  return (
    <ZoomGroup
      model={useCanvasZoomModel()}
      pages={paged ? pageCount(tab.canvas) : undefined}
    />
  );
}

function TextZoom() {
  return <ZoomGroup model={useTextZoom()} />;
}

/** "12 words · 80 chars", or "3 of 12 words · 15 of 80 chars" while text is selected. */
export function countsText(
  words: number,
  chars: number,
  selection: { readonly words: number; readonly chars: number } | null,
): string {
  const of = (part: number | undefined) => (selection ? `${part} of ` : "");
  return `${of(selection?.words)}${words} words · ${of(selection?.chars)}${chars} chars`;
}

function Counts({ tab }: { readonly tab: TabRecord }) {
  const stats = useSyncExternalStore(subscribeEditorStats, () =>
    editorStats(tab.id),
  );
  // A tab without an editor cannot change, so its text is counted once.
  const fallback = useMemo(
    () => (stats ? null : countText(tab.content)),
    [stats, tab.content],
  );
  const counts = stats ?? { ...(fallback ?? countText("")), selection: null };
  return (
    <span className="qy-status-counts">
      {countsText(counts.words, counts.chars, counts.selection)}
    </span>
  );
}

function ThemeToggle() {
  const theme = useDocumentStore((state) => state.settings.theme);
  const systemDark = systemPrefersDark();
  const dark = themeIsDark(theme, systemDark);
  const label = dark ? "Switch to light theme" : "Switch to dark theme";
  return (
    <button
      type="button"
      className="qy-status-btn"
      title={label}
      aria-label={label}
      onClick={() =>
        useDocumentStore
          .getState()
          .setSettings({ theme: toggledTheme(theme, systemPrefersDark()) })
      }
    >
      <Icon name={dark ? "sun" : "moon"} />
    </button>
  );
}

export function StatusBar() {
  const tab = useDocumentStore((state) => state.activeTab());
  const sidebarOpen = useDocumentStore((state) => state.ui.sidebarOpen);
  const pageView = useDocumentStore((state) => state.settings.pageView);
  const store = useDocumentStore.getState;
  const format = tab?.format;
  const textTab = format === "md" || format === "txt";
  const sidebarLabel = "Toggle sidebar (Ctrl+Shift+L)";
  const pageLabel = pageView
    ? "Switch to seamless view"
    : "Switch to page view";
  const sourceLabel = "Source code mode (Ctrl+Shift+/)";
  return (
    <footer className="qy-statusbar">
      <button
        type="button"
        className="qy-status-btn qy-status-sidebar"
        title={sidebarLabel}
        aria-label={sidebarLabel}
        aria-pressed={sidebarOpen}
        onClick={() => store().toggleUI("sidebarOpen")}
      >
        <Icon name={sidebarOpen ? "chevronLeft" : "chevronRight"} />
      </button>
      {tab &&
        format !== "code" &&
        (format === "canvas" ? <CanvasZoom tab={tab} /> : <TextZoom />)}
      <span className="qy-status-spacer" />
      {textTab && (
        <button
          type="button"
          className="qy-status-btn"
          title={pageLabel}
          aria-label="Page view"
          aria-pressed={pageView}
          onClick={() => store().setSettings({ pageView: !pageView })}
        >
          <Icon name="pageView" />
        </button>
      )}
      <ThemeToggle />
      {tab && format === "code" && (
        <span className="qy-status-lang">
          {findCodeLanguage(tab.lang ?? "")?.label ?? "Code"}
        </span>
      )}
      {tab && textTab && (
        <button
          type="button"
          className="qy-status-btn qy-status-source"
          title={sourceLabel}
          aria-label={sourceLabel}
          aria-pressed={tab.sourceMode}
          onClick={() => store().toggleSourceMode()}
        >
          {tab.sourceMode ? "Preview" : "Source"}
        </button>
      )}
      {tab && format !== "canvas" && <Counts tab={tab} />}
    </footer>
  );
}
