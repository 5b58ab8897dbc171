/**
 * The paste rules of a note, in order: inside a fenced block plain text;
 * an address over selected text; HTML converted to Markdown; code from a
 * code tab. Pastes into a table and pastes carrying image files are left to
 * the table and image handlers, everything else to the editor's own paste.
 */
import {
  Prec,
  type EditorSelection,
  type EditorState,
  type Extension,
  type TransactionSpec,
} from "@codemirror/state";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import "../../styles/clipboard.css";
import { htmlToMarkdown, htmlToMarkdownSteps } from "./htmlToMarkdown";
import { lastCodeCopy } from "./lastCodeCopy";
import {
  addressPaste,
  codePaste,
  insideFence,
  insideTable,
  plainPaste,
} from "./pasteRules";

/** Pasted HTML longer than this is converted in short steps between frames; shorter HTML at once. */
const STEPPED_HTML = 64 * 1024;
/**
 * The longest run of conversion steps before the page gets a turn: short
 * enough that a key press waits no longer than a frame or two, long enough
 * that the frames drawn in between do not add up to more than the work.
 */
const SLICE_MS = 40;

/** Whether the clipboard carries an image file; the image paste takes those. */
export function carriesImage(data: DataTransfer): boolean {
  return [...data.items].some(
    (item) => item.kind === "file" && item.type.startsWith("image/"),
  );
}

/** What a paste becomes once its HTML is Markdown: the Markdown, else code from a code tab, else the plain text. */
function convertedPaste(
  state: EditorState,
  markdown: string,
  plain: string,
): TransactionSpec | null {
  if (markdown !== "") return plainPaste(state, markdown);
  return (
    codePaste(state, plain, lastCodeCopy()) ??
    (plain === "" ? null : plainPaste(state, plain))
  );
}

/** A large paste being converted: where it goes, followed through the edits made meanwhile. */
interface PendingPaste {
  selection: EditorSelection;
  cancelled: boolean;
}

const pendingPastes = ViewPlugin.fromClass(
  class {
    readonly pending = new Set<PendingPaste>();

    update(update: ViewUpdate) {
      if (!update.docChanged) return;
      for (const paste of this.pending)
        paste.selection = paste.selection.map(update.changes);
    }

    destroy() {
      for (const paste of this.pending) paste.cancelled = true;
    }
  },
);

const nextTask = () => new Promise((resolve) => setTimeout(resolve));

/**
 * Converts a large HTML paste a few milliseconds at a time, so typing and
 * drawing go on meanwhile, then puts the Markdown where the paste was made
 * (moved along by any edit since). A closed editor drops it.
 */
async function pasteInSteps(view: EditorView, html: string, plain: string) {
  const pending = view.plugin(pendingPastes)?.pending;
  if (!pending) return;
  const paste: PendingPaste = {
    selection: view.state.selection,
    cancelled: false,
  };
  pending.add(paste);
  view.dom.classList.add("qy-paste-busy");
  try {
    const steps = htmlToMarkdownSteps(html);
    let deadline = performance.now() + SLICE_MS;
    let step = steps.next();
    while (!step.done) {
      if (performance.now() > deadline) {
        await nextTask();
        if (paste.cancelled) return;
        deadline = performance.now() + SLICE_MS;
      }
      step = steps.next();
    }
    const state = view.state.update({ selection: paste.selection }).state;
    const spec = convertedPaste(state, step.value.trimEnd(), plain);
    if (spec) view.dispatch(spec);
  } finally {
    pending.delete(paste);
    if (pending.size === 0) view.dom.classList.remove("qy-paste-busy");
  }
}

function handlePaste(event: ClipboardEvent, view: EditorView): boolean {
  const data = event.clipboardData;
  if (!data || carriesImage(data)) return false;
  const { state } = view;
  const at = state.selection.main.from;
  if (insideTable(state, at)) return false;
  const plain = data.getData("text/plain");
  let spec = insideFence(state, at) ? plainPaste(state, plain) : null;
  spec ??= addressPaste(state, plain);
  if (!spec) {
    const html = data.getData("text/html");
    if (html.length > STEPPED_HTML) {
      event.preventDefault();
      void pasteInSteps(view, html, plain).catch((error) =>
        console.error("Paste failed", error),
      );
      return true;
    }
    const markdown = html ? htmlToMarkdown(html).trimEnd() : "";
    if (markdown !== "") spec = plainPaste(state, markdown);
  }
  spec ??= codePaste(state, plain, lastCodeCopy());
  if (!spec) return false;
  event.preventDefault();
  view.dispatch(spec);
  return true;
}

export function pasteRules(): Extension {
  return [
    pendingPastes,
    Prec.high(EditorView.domEventHandlers({ paste: handlePaste })),
  ];
}
