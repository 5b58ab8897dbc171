/**
 * The markup toolbar shown in the editing ribbon while a canvas is active:
 * undo and redo, the tools with their option popups, the colour and size
 * button, deleting the selection and adding a page.
 */
import { useState, type ReactNode } from "react";
import { Icon, type IconName } from "../controls/icons";
import { PREF_RANGES, type ToolSettings } from "../ink/toolPrefs";
import {
  PEN_COLORS,
  SHAPE_LABELS,
  type PenStyle,
  type ShapeKind,
} from "../ink/types";
import { adaptColor } from "../ink/paint";
import { addPdfPages } from "../pdf/view/addPdfPages";
import { useDocumentStore } from "../shell/store";
import "../styles/canvas.css";
import { systemPrefersDark, themeIsDark } from "../shell/workspace/themeToggle";
import { useInkTools, type InkTool } from "./toolState";
import { deleteSelection } from "./useCanvasKeys";

const MAIN_SHAPES: readonly ShapeKind[] = ["rect", "ellipse", "line", "arrow"];
const MORE_SHAPES: readonly ShapeKind[] = [
  "triangle",
  "roundrect",
  "diamond",
  "pentagon",
  "hexagon",
  "star",
  "callout",
  "dblarrow",
];
const PEN_STYLES: readonly { style: PenStyle; label: string; note: string }[] =
  [
    { style: "basic", label: "Basic", note: "Fixed" },
    { style: "pro", label: "Pro", note: "Variable" },
    { style: "calligraphy", label: "Calligraphy", note: "Dynamic" },
  ];

function ToolButton({
  label,
  icon,
  pressed,
  disabled,
  onClick,
  children,
}: {
  readonly label: string;
  readonly icon?: IconName;
  readonly pressed?: boolean;
  readonly disabled?: boolean;
  readonly onClick: () => void;
  readonly children?: ReactNode;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={pressed}
      disabled={disabled}
      onClick={onClick}
    >
      {icon && <Icon name={icon} />}
      {children}
    </button>
  );
}

function Range({
  label,
  value,
  range,
  step,
  scale = 1,
  unit = "",
  onChange,
}: {
  readonly label: string;
  readonly value: number;
  readonly range: readonly [number, number];
  readonly step: number;
  readonly scale?: number;
  readonly unit?: string;
  readonly onChange: (value: number) => void;
}) {
  return (
    <>
      <label>{label}</label>
      <span>
        <input
          type="range"
          aria-label={label}
          min={range[0] * scale}
          max={range[1] * scale}
          step={step}
          value={value * scale}
          onChange={(event) => onChange(Number(event.target.value) / scale)}
        />{" "}
        {Math.round(value * scale * 100) / 100}
        {unit}
      </span>
    </>
  );
}

function Colors({
  value,
  appDark,
  onChange,
}: {
  readonly value: string;
  readonly appDark: boolean;
  readonly onChange: (color: string) => void;
}) {
  return (
    <>
      <span>Color</span>
      <span role="radiogroup" aria-label="Color">
        {PEN_COLORS.map((color) => (
          <button
            key={color}
            type="button"
            role="radio"
            aria-checked={color.toLowerCase() === value.toLowerCase()}
            aria-label={color}
            onClick={() => onChange(color)}
          >
            <span
              className="qy-markup-dot"
              style={{
                background: adaptColor(color, appDark ? "dark" : "light"),
              }}
            />
          </button>
        ))}
      </span>
    </>
  );
}

/** The options of the pen, highlighter or eraser: a popup under the toolbar, or the side panel's content. */
export function ToolOptions({
  appDark,
  docked = false,
}: {
  readonly appDark: boolean;
  readonly docked?: boolean;
}) {
  const tool = useInkTools((state) => state.tool);
  const frame = docked
    ? { className: "qy-markup-options docked", role: "group" }
    : { className: "qy-markup-options", role: "dialog" };
  const prefs = useInkTools((state) => state.prefs);
  const setPrefs = useInkTools((state) => state.setPrefs);
  const settingsOf = (
    key: "pen" | "highlighter",
    max: readonly [number, number],
  ) => {
    const current: ToolSettings = prefs[key];
    const change = (patch: Partial<ToolSettings>) =>
      setPrefs({ [key]: { ...current, ...patch } });
    return (
      <>
        <Range
          label="Size"
          value={current.size}
          range={max}
          step={0.25}
          onChange={(size) => change({ size })}
        />
        <Colors
          value={current.color}
          appDark={appDark}
          onChange={(color) => change({ color })}
        />
        <Range
          label="Opacity"
          value={current.opacity}
          range={PREF_RANGES.opacity}
          step={1}
          scale={100}
          unit=" %"
          onChange={(opacity) => change({ opacity })}
        />
      </>
    );
  };
  const smartInk = (
    <>
      {tool === "pen" && prefs.penStyle === "pro" && (
        <Range
          label="Ink pressure sensitivity"
          value={prefs.pressure}
          range={PREF_RANGES.pressure}
          step={1}
          unit=" %"
          onChange={(pressure) => setPrefs({ pressure })}
        />
      )}
      {(
        [
          ["inkToLine", "Ink to line"],
          ["inkToShape", "Ink to shape"],
        ] as const
      ).map(([key, label]) => (
        <label key={key} style={{ gridColumn: "1 / -1" }}>
          <input
            type="checkbox"
            checked={prefs[key]}
            onChange={(e) => setPrefs({ [key]: e.target.checked })}
          />{" "}
          {label}
        </label>
      ))}
      {(prefs.inkToLine || prefs.inkToShape) && (
        <Range
          label="Ink to shape/line time"
          value={prefs.holdMs}
          range={PREF_RANGES.holdMs}
          step={50}
          unit=" ms"
          onChange={(holdMs) => setPrefs({ holdMs })}
        />
      )}
    </>
  );
  if (tool === "eraser")
    return (
      <div {...frame} aria-label="Eraser options">
        <span>Mode</span>
        <span role="radiogroup" aria-label="Eraser mode">
          {(
            [
              ["stroke", "Whole stroke"],
              ["point", "Part of a stroke"],
            ] as const
          ).map(([mode, label]) => (
            <button
              key={mode}
              type="button"
              role="radio"
              aria-checked={prefs.eraserMode === mode}
              onClick={() => setPrefs({ eraserMode: mode })}
            >
              {label}
            </button>
          ))}
        </span>
        <Range
          label="Size"
          value={prefs.eraserSize}
          range={PREF_RANGES.eraserSize}
          step={1}
          onChange={(eraserSize) => setPrefs({ eraserSize })}
        />
      </div>
    );
  if (tool === "pen")
    return (
      <div {...frame} aria-label="Pen options">
        <span>Pen style</span>
        <span role="radiogroup" aria-label="Pen style">
          {PEN_STYLES.map(({ style, label, note }) => (
            <button
              key={style}
              type="button"
              role="radio"
              aria-checked={prefs.penStyle === style}
              title={note}
              onClick={() => setPrefs({ penStyle: style })}
            >
              {label}
            </button>
          ))}
        </span>
        {settingsOf("pen", PREF_RANGES.penSize)}
        {smartInk}
      </div>
    );
  if (tool === "highlighter")
    return (
      <div {...frame} aria-label="Highlighter options">
        {settingsOf("highlighter", PREF_RANGES.highlighterSize)}
        {smartInk}
      </div>
    );
  return null;
}

/** Outline and fill of new shapes. */
export function ShapeOptions({
  appDark,
  docked = false,
}: {
  readonly appDark: boolean;
  readonly docked?: boolean;
}) {
  const shape = useInkTools((state) => state.prefs.shape);
  const setPrefs = useInkTools((state) => state.setPrefs);
  return (
    <div
      className={`qy-markup-options${docked ? " docked" : " qy-markup-shape-options"}`}
      role="group"
      aria-label="Shape options"
    >
      <Range
        label="Outline size"
        value={shape.size}
        range={PREF_RANGES.shapeSize}
        step={0.25}
        onChange={(size) => setPrefs({ shape: { ...shape, size } })}
      />
      <Colors
        value={shape.color}
        appDark={appDark}
        onChange={(color) => setPrefs({ shape: { ...shape, color } })}
      />
      <Range
        label="Opacity"
        value={shape.opacity}
        range={PREF_RANGES.opacity}
        step={1}
        scale={100}
        unit=" %"
        onChange={(opacity) => setPrefs({ shape: { ...shape, opacity } })}
      />
      <span>Fill</span>
      <span>
        <button
          type="button"
          aria-pressed={shape.fill === null}
          onClick={() => setPrefs({ shape: { ...shape, fill: null } })}
        >
          None
        </button>
        {PEN_COLORS.map((color) => (
          <button
            key={color}
            type="button"
            aria-label={`Fill ${color}`}
            aria-pressed={shape.fill === color}
            onClick={() => setPrefs({ shape: { ...shape, fill: color } })}
          >
            <span
              className="qy-markup-dot"
              style={{
                background: adaptColor(color, appDark ? "dark" : "light"),
              }}
            />
          </button>
        ))}
      </span>
    </div>
  );
}

/** The shape bar under the toolbar while a shape is the tool; its options move to the side panel when that is open. */
function ShapeBar({
  appDark,
  panelOpen,
}: {
  readonly appDark: boolean;
  readonly panelOpen: boolean;
}) {
  const tool = useInkTools((state) => state.tool);
  const setTool = useInkTools((state) => state.setTool);
  const [more, setMore] = useState(false);
  return (
    <div className="qy-markup-options" role="toolbar" aria-label="Shapes">
      <span style={{ gridColumn: "1 / -1" }}>
        {[...MAIN_SHAPES, ...(more ? MORE_SHAPES : [])].map((kind) => (
          <button
            key={kind}
            type="button"
            aria-pressed={tool === kind}
            onClick={() => setTool(kind)}
          >
            {SHAPE_LABELS[kind]}
          </button>
        ))}
        <button
          type="button"
          aria-expanded={more}
          onClick={() => setMore(!more)}
        >
          More shapes
        </button>
      </span>
      {!panelOpen && <ShapeOptions appDark={appDark} />}
    </div>
  );
}

export function MarkupToolbar({ tabId }: { readonly tabId: string }) {
  const tab = useDocumentStore((state) =>
    state.tabs.find((entry) => entry.id === tabId),
  );
  const theme = useDocumentStore((state) => state.settings.theme);
  const appDark = themeIsDark(theme, systemPrefersDark());
  const tool = useInkTools((state) => state.tool);
  const lastShape = useInkTools((state) => state.lastShape);
  const optionsOpen = useInkTools((state) => state.optionsOpen);
  const prefs = useInkTools((state) => state.prefs);
  const selected = useInkTools((state) =>
    state.selectionTab === tabId ? state.selection.length : 0,
  );
  const { setTool, setOptionsOpen } = useInkTools.getState();
  const store = useDocumentStore.getState;
  const ink = tab?.ink;
  const shapeTool =
    tool !== "select" &&
    tool !== "pen" &&
    tool !== "highlighter" &&
    tool !== "eraser";
  const choose = (next: InkTool) => {
    if (next === tool) {
      if (next === "pen" || next === "highlighter" || next === "eraser")
        setOptionsOpen(!optionsOpen);
      return;
    }
    setTool(next);
  };
  const dotColor =
    tool === "highlighter"
      ? prefs.highlighter.color
      : shapeTool
        ? prefs.shape.color
        : prefs.pen.color;
  const paged = !!tab?.canvas && tab.canvas.bg !== "infinite";
  const pdfCanvas = tab?.canvas?.bg === "pdf";
  const panelOpen = useDocumentStore((state) => state.settings.markupPanelOpen);
  return (
    <div className="qy-markup" role="toolbar" aria-label="Markup tools">
      <ToolButton
        label="Undo (Ctrl+Z)"
        icon="inkUndo"
        disabled={!ink || ink.cursor === 0}
        onClick={() => store().inkUndo(tabId)}
      />
      <ToolButton
        label="Redo (Ctrl+Y)"
        icon="inkRedo"
        disabled={!ink || ink.cursor >= ink.actions.length}
        onClick={() => store().inkRedo(tabId)}
      />
      <span className="qy-markup-sep" />
      <ToolButton
        label="Hand and select"
        icon="handSelect"
        pressed={tool === "select"}
        onClick={() => choose("select")}
      />
      <ToolButton
        label="Pen (click again for options)"
        icon="pen"
        pressed={tool === "pen"}
        onClick={() => choose("pen")}
      />
      <ToolButton
        label="Highlighter"
        icon="highlighter"
        pressed={tool === "highlighter"}
        onClick={() => choose("highlighter")}
      />
      <ToolButton
        label="Eraser"
        icon="eraser"
        pressed={tool === "eraser"}
        onClick={() => choose("eraser")}
      />
      <span className="qy-markup-sep" />
      <ToolButton
        label="Shapes"
        icon="shapes"
        pressed={shapeTool}
        onClick={() => choose(shapeTool ? tool : lastShape)}
      />
      <span className="qy-markup-sep" />
      <ToolButton
        label="Color and size"
        disabled={tool === "eraser" || shapeTool}
        onClick={() => tool !== "select" && setOptionsOpen(!optionsOpen)}
      >
        <span
          className="qy-markup-dot"
          style={{
            background: adaptColor(dotColor, appDark ? "dark" : "light"),
            opacity: tool === "eraser" ? 0.4 : 1,
          }}
        />
      </ToolButton>
      <span className="qy-markup-spacer" />
      <ToolButton
        label="Delete selection (Delete)"
        icon="deleteSelection"
        disabled={!selected}
        onClick={() => deleteSelection(tabId)}
      />
      {paged && (
        <ToolButton
          label="Add page"
          icon="addPage"
          onClick={() => store().addCanvasPage(tabId)}
        />
      )}
      {pdfCanvas && (
        <ToolButton
          label="Open PDF…"
          icon="addPdfPages"
          onClick={() => void addPdfPages()}
        />
      )}
      <ToolButton
        label={panelOpen ? "Hide side panel" : "Show side panel"}
        icon={panelOpen ? "hideSidePanel" : "showSidePanel"}
        pressed={panelOpen}
        onClick={() => store().setSettings({ markupPanelOpen: !panelOpen })}
      />
      {optionsOpen && !shapeTool && !panelOpen && (
        <ToolOptions appDark={appDark} />
      )}
      {shapeTool && <ShapeBar appDark={appDark} panelOpen={panelOpen} />}
    </div>
  );
}
