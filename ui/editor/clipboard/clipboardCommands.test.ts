import {
  EditorSelection,
  EditorState,
  type TransactionSpec,
} from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  copyHtml,
  copyMarkdown,
  copyPlain,
  cut,
  paste,
  pastePlain,
} from "./clipboardCommands";
import { pasteRules } from "./pasteHandler";

/** The engine's clipboard item: blobs by type. */
class ClipboardItem {
  constructor(readonly blobs: Record<string, Blob>) {}
  get types() {
    return Object.keys(this.blobs);
  }
  async getType(type: string) {
    return this.blobs[type]!;
  }
}

/** A clipboard that holds one text, or items, and refuses when told to. */
function fakeClipboard(
  refuse: boolean,
  held = "",
  items: ClipboardItem[] = [],
) {
  const clipboard = {
    text: held,
    items,
    writeText: vi.fn(async (text: string) => {
      if (refuse) throw new DOMException("Write refused", "NotAllowedError");
      clipboard.text = text;
    }),
    readText: vi.fn(async () => {
      if (refuse) throw new DOMException("Read refused", "NotAllowedError");
      return clipboard.text;
    }),
    write: vi.fn(async (written: ClipboardItem[]) => {
      if (refuse) throw new DOMException("Write refused", "NotAllowedError");
      clipboard.items = written;
    }),
    read: vi.fn(async () => {
      if (refuse) throw new DOMException("Read refused", "NotAllowedError");
      return clipboard.items;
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
    expect(copyHtml(editor("abc", 1, 1))).toBe(false);
    expect(clipboard.writeText).not.toHaveBeenCalled();
    expect(clipboard.write).not.toHaveBeenCalled();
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

describe("copy as HTML", () => {
  afterEach(() => vi.unstubAllGlobals());

  /** Copies the selected `text` and returns what the clipboard got, by type. */
  async function copied(text: string, refuse = false) {
    vi.stubGlobal("ClipboardItem", ClipboardItem);
    const clipboard = fakeClipboard(refuse);
    const doc = `before\n${text}\nafter`;
    expect(copyHtml(editor(doc, 7, 7 + text.length))).toBe(true);
    await vi.waitFor(() => expect(clipboard.write).toHaveBeenCalled());
    await settled();
    const [item] = clipboard.items;
    return {
      html: await item?.blobs["text/html"]?.text(),
      plain: await item?.blobs["text/plain"]?.text(),
    };
  }

  it("writes the selection as the exported body's HTML, with its Markdown as the plain text", async () => {
    const text =
      "# Notes\n\nSome **bold** and [[Page|Label]] <img src=x onerror=alert(1)>\n\n- one";
    const { html, plain } = await copied(text);
    expect(plain).toBe(text);
    expect(html).toMatch(/^<div class="qy-doc">[\s\S]*<\/div>$/);
    expect(html).toContain("<h1>Notes</h1>");
    expect(html).toContain("<strong>bold</strong>");
    expect(html).toContain("<li>one</li>");
    // Document links become their label; the note's own markup is shown as text.
    expect(html).toContain(" Label ");
    expect(html).not.toContain("[[");
    expect(html).toContain("&lt;img src=x onerror=alert(1)&gt;");
  });

  it("logs a refused write as Copy as HTML failed and changes nothing", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const { html } = await copied("**b**", true);
    expect(html).toBeUndefined();
    expect(log).toHaveBeenCalledWith("Copy as HTML failed", expect.anything());
  });
});

/** Transfer data as the engine hands it to a paste event (absent from the test environment). */
class DataTransfer {
  private readonly strings = new Map<string, string>();
  readonly files: File[] = [];
  readonly items = {
    add: (file: File) => void this.files.push(file),
    [Symbol.iterator]: () =>
      [
        ...[...this.strings.keys()].map((type) => ({ kind: "string", type })),
        ...this.files.map((file) => ({ kind: "file", type: file.type })),
      ][Symbol.iterator](),
  };
  get types() {
    return [...this.strings.keys(), ...(this.files.length ? ["Files"] : [])];
  }
  setData(type: string, value: string) {
    this.strings.set(type, value);
  }
  getData(type: string) {
    return this.strings.get(type) ?? "";
  }
}

class ClipboardEvent extends Event {
  readonly clipboardData: DataTransfer | null;
  constructor(
    type: string,
    init: EventInit & { clipboardData?: DataTransfer },
  ) {
    super(type, init);
    this.clipboardData = init.clipboardData ?? null;
  }
}

describe("the menu's Paste", () => {
  let view: EditorView;

  afterEach(() => {
    view?.destroy();
    vi.unstubAllGlobals();
  });

  /** A note with the paste rules, its selection over `from`..`to`; the webview's own paste allowed or refused. */
  function note(doc: string, from: number, to: number, webviewPastes: boolean) {
    // The editor measures text after a paste; the test environment has no layout.
    Range.prototype.getClientRects ??= () => [] as unknown as DOMRectList;
    vi.stubGlobal("DataTransfer", DataTransfer);
    vi.stubGlobal("ClipboardEvent", ClipboardEvent);
    document.execCommand = vi.fn(() => webviewPastes);
    view = new EditorView({
      doc,
      selection: EditorSelection.single(from, to),
      extensions: [pasteRules()],
    });
    const events: ClipboardEvent[] = [];
    view.contentDOM.addEventListener("paste", (event) =>
      events.push(event as unknown as ClipboardEvent),
    );
    return events;
  }

  const item = (parts: Record<string, BlobPart>) =>
    new ClipboardItem(
      Object.fromEntries(
        Object.entries(parts).map(([type, data]) => [
          type,
          new Blob([data], { type }),
        ]),
      ),
    );

  it("leaves the paste to the webview when it agrees", async () => {
    const clipboard = fakeClipboard(false, "", [item({ "text/plain": "x" })]);
    note("a b", 1, 1, true);
    paste(view);
    await settled();
    expect(document.execCommand).toHaveBeenCalledWith("paste");
    expect(clipboard.read).not.toHaveBeenCalled();
  });

  it("when the webview refuses, reads the clipboard's items and pastes them through the paste rules", async () => {
    fakeClipboard(false, "", [
      item({
        "text/html": "<p>Some <b>bold</b> and <i>slanted</i></p>",
        "text/plain": "Some bold and slanted",
      }),
    ]);
    note("a  b", 2, 2, false);
    paste(view);
    await vi.waitFor(() =>
      expect(view.state.doc.toString()).toBe("a Some **bold** and *slanted* b"),
    );
  });

  it("hands other types on as files named pasted, beside the text", async () => {
    fakeClipboard(false, "", [
      item({ "text/plain": "caption", "image/png": new Uint8Array([137, 80]) }),
    ]);
    const events = note("", 0, 0, false);
    paste(view);
    await vi.waitFor(() => expect(events).toHaveLength(1));
    const data = events[0]!.clipboardData!;
    expect(data.getData("text/plain")).toBe("caption");
    expect(data.files.map((file) => [file.name, file.type, file.size])).toEqual(
      [["pasted", "image/png", 2]],
    );
  });

  it("does nothing when the clipboard cannot be read", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const events = note("keep", 4, 4, false);
    fakeClipboard(true);
    paste(view);
    await vi.waitFor(() => expect(log).toHaveBeenCalled());
    expect(events).toHaveLength(0);
    expect(view.state.doc.toString()).toBe("keep");
  });
});
