// The reference editors of the editor benchmark: CodeMirror 6 with the
// Markdown language only, no preview, bundled for the page by run.mjs. One
// uses CodeMirror's default Markdown; the other the note editor's own
// Markdown grammar (GFM and its inline extensions), so the difference to it
// is what the live preview and the rest of the editor cost.
import { markdown } from "@codemirror/lang-markdown";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { markdownSupport } from "../editor/markdownLanguage";

window.qyBare = {
  open(text, parent, sameLanguage = false) {
    return new EditorView({
      parent,
      state: EditorState.create({
        doc: text,
        extensions: [sameLanguage ? markdownSupport() : markdown(), EditorView.lineWrapping],
      }),
    });
  },
  find: (dom) => EditorView.findFromDOM(dom),
};
