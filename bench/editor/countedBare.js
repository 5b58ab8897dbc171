// The counted reference editor of the workspace benchmark: the bare editor of
// bare.js with the note editor's own grammar, once as is and once with the
// status bar's counting (the document's words kept from each edit, the
// selection counted) and a line of text that shows the counts on every change,
// as the status bar does. Bundled for the page by workspace.mjs.
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { editorStats, editorStatsTracker, subscribeEditorStats } from "../editor/editorStats";
import { markdownSupport } from "../editor/markdownLanguage";

window.qyCounted = {
  open(text, parent, counted) {
    const extensions = [markdownSupport(), EditorView.lineWrapping];
    if (counted) {
      const line = document.createElement("div");
      line.className = "qy-bench-counts";
      line.style.cssText = "position:fixed;bottom:0;left:0;height:28px;font-size:12px;";
      document.body.append(line);
      subscribeEditorStats(() => {
        const stats = editorStats("bench");
        if (stats) line.textContent = `${stats.words} words · ${stats.chars} chars`;
      });
      extensions.push(editorStatsTracker("bench"));
    }
    return new EditorView({ parent, state: EditorState.create({ doc: text, extensions }) });
  },
};
