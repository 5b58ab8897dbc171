import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../../settings/defaults";
import { editorExtensions } from "../createEditor";

const IMAGE = "![a](data:image/png;base64,AAAA)";

function editor(doc: string): EditorView {
  const state = EditorState.create({
    doc,
    extensions: editorExtensions({
      tabId: "images",
      raw: false,
      markdown: true,
      settings: DEFAULT_SETTINGS,
      onChange: () => undefined,
      openers: {
        docPath: () => "/notes/a.md",
        openDocument: () => undefined,
        openUrl: () => Promise.resolve(null),
      },
      pickImage: () => Promise.resolve(null),
    }),
  });
  ensureSyntaxTree(state, doc.length, 5000);
  return new EditorView({ parent: document.body, state });
}

const wrapOf = (view: EditorView) =>
  view.contentDOM.querySelector<HTMLElement>(".cm-image-wrap");

describe("image widgets", { timeout: 30_000 }, () => {
  let view: EditorView;
  afterEach(() => view.destroy());

  it("keep their element when typing moves them, and rebuild it when the image changes", async () => {
    view = editor(`Intro\n\n${IMAGE}\n`);
    // The parsed tree reaches the view a moment after it starts.
    const before = await vi.waitFor(() => wrapOf(view) ?? Promise.reject());
    expect(before.dataset.imageFrom).toBe("7");

    view.dispatch({ changes: { from: 0, insert: "More " } });
    expect(wrapOf(view)).toBe(before);
    // The element follows the image's new start, which the toolbar acts on.
    expect(before.dataset.imageFrom).toBe("12");

    const from = view.state.doc.toString().indexOf("![");
    view.dispatch({ changes: { from: from + 2, insert: "b" } });
    await vi.waitFor(() => expect(wrapOf(view)).not.toBe(before));
    expect(wrapOf(view)!.querySelector("img")!.alt).toBe("ba");
  });
});
