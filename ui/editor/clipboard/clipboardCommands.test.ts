import {
  EditorSelection,
  EditorState,
  type TransactionSpec,
} from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { copyMarkdown, copyPlain, cut, pastePlain } from "./clipboardCommands";

/** A clipboard that holds one text and refuses when told to. */
function fakeClipboard(refuse: boolean, held = "") {
  const clipboard = {
    text: held,
    writeText: vi.fn(async (text: string) => {
      if (refuse) throw new DOMException("Write refused", "NotAllowedError");
      clipboard.text = text;
    }),
    readText: vi.fn(async () => {
      if (refuse) throw new DOMException("Read refused", "NotAllowedError");
      return clipboard.text;
    }),
  };
  Object.defineProperty(navigator, "clipboard", {
    value: clipboard,
    configurable: true,
  });
  return clipboard;
}

/** The part of a view the commands use: its state and dispatch. */
function editor(doc: string, from: number, to: number) {
  const view = {
    state: EditorState.create({
      doc,
      selection: EditorSelection.single(from, to),
    }),
    dispatch(spec: TransactionSpec) {
      view.state = view.state.update(spec).state;
    },
  };
  return view as unknown as EditorView & { state: EditorState };
}

const settled = () => new Promise((resolve) => setTimeout(resolve));

describe("clipboard commands", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [
      "copy as Markdown writes the text as written",
      copyMarkdown,
      "**b** `my_var`",
    ],
    ["copy as plain text drops the marks only", copyPlain, "b my_var"],
  ])("%s", async (_name, command, written) => {
    const clipboard = fakeClipboard(false);
    const view = editor("a **b** `my_var` c", 2, 16);
    expect(command(view)).toBe(true);
    await settled();
    expect(clipboard.text).toBe(written);
    expect(view.state.doc.toString()).toBe("a **b** `my_var` c");
  });

  it("does nothing without a selection", () => {
    const clipboard = fakeClipboard(false);
    expect(copyMarkdown(editor("abc", 1, 1))).toBe(false);
    expect(cut(editor("abc", 1, 1))).toBe(false);
    expect(clipboard.writeText).not.toHaveBeenCalled();
  });

  it("cut removes the text once the clipboard holds it", async () => {
    const clipboard = fakeClipboard(false);
    const view = editor("keep cut keep", 5, 9);
    cut(view);
    await settled();
    expect(clipboard.text).toBe("cut ");
    expect(view.state.doc.toString()).toBe("keep keep");
    expect(view.state.selection.main.head).toBe(5);
  });

  it("cut keeps the text when the clipboard refuses it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fakeClipboard(true);
    const view = editor("keep cut keep", 5, 9);
    cut(view);
    await settled();
    expect(view.state.doc.toString()).toBe("keep cut keep");
  });

  it("paste as plain text puts the clipboard's text in place of the selection", async () => {
    fakeClipboard(false, "<b>x</b> *y*");
    const view = editor("a sel b", 2, 5);
    pastePlain(view);
    await settled();
    expect(view.state.doc.toString()).toBe("a <b>x</b> *y* b");
  });
});
