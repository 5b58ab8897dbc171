/** The look of code editors: the code font, gutters, active line and brackets. */
import { EditorView } from "@codemirror/view";

export const codeTheme = EditorView.theme({
  "&": {
    height: "100%",
    color: "var(--qy-text)",
    backgroundColor: "var(--qy-surface)",
  },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": {
    fontFamily: '"Cascadia Code", Consolas, monospace',
    lineHeight: "var(--qy-line-height, 1.6)",
  },
  ".cm-content": {
    padding: "12px 0 45vh",
    caretColor: "var(--qy-accent)",
    fontSize: "var(--qy-font-size, 16px)",
  },
  ".cm-line": { padding: "0 16px 0 8px" },
  ".cm-gutters": {
    backgroundColor: "var(--qy-surface)",
    color: "var(--qy-text-dim)",
    border: "none",
    paddingLeft: "8px",
    fontSize: "var(--qy-font-size, 16px)",
  },
  ".cm-lineNumbers .cm-gutterElement": {
    padding: "0 10px 0 6px",
    minWidth: "2.5ch",
  },
  ".cm-foldGutter .cm-gutterElement": {
    cursor: "pointer",
    padding: "0 4px",
    opacity: "0.7",
  },
  ".cm-activeLine": {
    backgroundColor: "color-mix(in srgb, var(--qy-text) 6%, transparent)",
  },
  ".cm-activeLineGutter": {
    backgroundColor: "transparent",
    color: "var(--qy-text)",
  },
  "&.cm-focused .cm-matchingBracket": {
    backgroundColor: "color-mix(in srgb, var(--qy-accent) 12%, transparent)",
  },
  "&.cm-focused .cm-nonmatchingBracket": {
    backgroundColor: "color-mix(in srgb, #e5484d 30%, transparent)",
  },
  ".cm-foldPlaceholder": {
    backgroundColor: "color-mix(in srgb, var(--qy-text) 10%, transparent)",
    color: "var(--qy-text-dim)",
    border: "none",
    padding: "0 6px",
    borderRadius: "4px",
  },
});
