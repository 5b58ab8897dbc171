/** The editor's own theme and the style variables its scroll container carries. */
import { EditorView } from "@codemirror/view";
import type { Settings } from "../settings/defaults";

export const editorTheme = EditorView.theme({
  "&": {
    height: "100%",
    color: "var(--qy-text)",
    backgroundColor: "var(--qy-surface)",
  },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": {
    fontFamily: "var(--qy-font)",
    lineHeight: "var(--qy-line-height, 1.6)",
  },
  ".cm-content": {
    // The document zoom scales the text and its column together.
    width: "calc(var(--qy-content-w, 720px) * var(--qy-zoom, 1))",
    maxWidth: "100%",
    flex: "0 0 auto",
    margin: "0 auto",
    padding: "44px 32px calc(45vh / var(--qy-zoom, 1))",
    caretColor: "var(--qy-accent)",
    fontSize: "calc(var(--qy-font-size, 16px) * var(--qy-zoom, 1))",
  },
  ".cm-line": { padding: "0 16px" },
});

/**
 * Bringing the first line into view scrolls to the very top, so that the
 * content's top padding shows again above it (the default scrolling stops
 * a few pixels above the line); not for a first line taller than the view.
 */
export const firstLineScroll = EditorView.scrollHandler.of((view, range) => {
  if (view.state.doc.lineAt(range.head).number !== 1) return false;
  const line = view.lineBlockAt(range.head);
  if (line.bottom + view.documentPadding.top > view.scrollDOM.clientHeight)
    return false;
  view.scrollDOM.scrollTop = 0;
  return true;
});

/** The style variables set from the settings; they act without rebuilding the editor. */
export function editorStyleVariables(
  settings: Settings,
  reducedMotion: boolean,
): Record<string, string> {
  const variables: Record<string, string> = {
    "--qy-font-size": `${settings.fontSize}px`,
    "--qy-line-height": String(settings.lineHeight),
    "--qy-content-w": `${settings.contentWidth || 720}px`,
    "--qy-caret-ms": reducedMotion
      ? "0ms"
      : `${Math.round(settings.caretSmoothing * 1.6)}ms`,
  };
  settings.bulletSymbols.forEach((symbol, index) => {
    variables[`--qy-bullet-${index + 1}`] = JSON.stringify(`${symbol}\uFE0E`);
  });
  return variables;
}
