/**
 * The canvas side panel: the options of the current tool, docked beside the
 * canvas instead of in a popup. The select tool shows what is selected.
 */
import { useDocumentStore } from "../shell/store";
import { systemPrefersDark, themeIsDark } from "../shell/workspace/themeToggle";
import { ShapeOptions, ToolOptions } from "./MarkupToolbar";
import { useInkTools } from "./toolState";

const TITLES: Readonly<Record<string, string>> = {
  select: "Hand and select",
  pen: "Pen",
  highlighter: "Highlighter",
  eraser: "Eraser",
};

export function MarkupDock() {
  const tool = useInkTools((state) => state.tool);
  const theme = useDocumentStore((state) => state.settings.theme);
  const appDark = themeIsDark(theme, systemPrefersDark());
  const shape = !(tool in TITLES);
  return (
    <div className="qy-markup-dock">
      <h2>{shape ? "Shapes" : TITLES[tool]}</h2>
      {shape ? (
        <ShapeOptions appDark={appDark} docked />
      ) : tool === "select" ? (
        <p className="qy-markup-dock-empty">Nothing selected.</p>
      ) : (
        <ToolOptions appDark={appDark} docked />
      )}
    </div>
  );
}
