// The reference editor of the editor benchmark: CodeMirror 6 with the
// Markdown language only, no preview, bundled for the page by run.mjs.
import { markdown } from "@codemirror/lang-markdown";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

window.qyBare = {
  open(text, parent) {
    return new EditorView({
      parent,
      state: EditorState.create({ doc: text, extensions: [markdown(), EditorView.lineWrapping] }),
    });
  },
  find: (dom) => EditorView.findFromDOM(dom),
};
