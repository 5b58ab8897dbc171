/**
 * The link picker: typing `[[` opens a search of the recent documents and
 * the documents of the current folder at the caret; picking one writes the
 * link in place of the typed brackets.
 */
import { syntaxTree } from "@codemirror/language";
import { Annotation, type Extension } from "@codemirror/state";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";
import { findDocs } from "../../shell/host/bridge";
import { insideMath } from "../mathSpans";
import { linkTextFor, queryResults, recentResults } from "./pickerResults";
import { baseFolder } from "./resolveTarget";
import { wikilinkHost } from "./wikilinkHost";
import { fileNameOf, folderOf } from "./wikilinkPaths";

const QUERY_DELAY_MS = 60;
const FOUND_LIMIT = 40;
const GAP_PX = 4;
const EDGE_PX = 8;
const WIDTH_PX = 348;
const UNKNOWN_HEIGHT_PX = 320;

/** Marks the picker's own insertion, which does not close it. */
const pickerInsert = Annotation.define<boolean>();

let open: Picker | null = null;

/** Closes the open picker, if any. */
export function closeWikilinkPicker(): void {
  open?.close(false);
}

class Picker {
  readonly root = document.createElement("div");
  private readonly input = document.createElement("input");
  private readonly list = document.createElement("div");
  private results: string[] = [];
  private highlight = 0;
  private run = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private browsing = false;
  private readonly cleanups: (() => void)[] = [];

  constructor(
    readonly view: EditorView,
    readonly docPath: string | null,
    /** Where the typed `[[` starts. */
    readonly from: number,
  ) {
    this.root.className = "qy-menu-pop qy-wikipick";
    this.root.setAttribute("role", "dialog");
    this.root.setAttribute("aria-label", "Link to a document");
    this.input.className = "qy-wikipick-input";
    this.input.type = "text";
    this.input.placeholder = "Search documents";
    this.input.setAttribute("aria-label", "Search documents");
    this.input.spellcheck = false;
    this.list.className = "qy-wikipick-list";
    this.list.setAttribute("role", "listbox");
    this.root.append(this.input, this.list);
    document.body.append(this.root);
    this.input.addEventListener("input", () => this.queryChanged());
    this.input.addEventListener("keydown", (event) => this.onKey(event));
    this.listen(window, "pointerdown", (event) => {
      if (!this.root.contains(event.target as Node)) this.close(false);
    });
    this.listen(window, "resize", () => this.close(false));
    this.listen(window, "blur", () => {
      if (!this.browsing) this.close(false);
    });
    this.listen(view.scrollDOM, "scroll", () => this.close(false));
    this.show(recentResults(this.recent(), docPath));
    this.place();
    this.input.focus();
  }

  private listen(
    target: EventTarget,
    type: string,
    handler: (event: Event) => void,
  ) {
    target.addEventListener(type, handler, true);
    this.cleanups.push(() => target.removeEventListener(type, handler, true));
  }

  private recent(): readonly string[] {
    return wikilinkHost()?.recentDocuments() ?? [];
  }

  private place() {
    const caret = this.view.coordsAtPos(this.view.state.selection.main.head);
    if (!caret) return;
    const height = this.root.offsetHeight || UNKNOWN_HEIGHT_PX;
    const below = caret.bottom + GAP_PX;
    const fitsBelow = below + height + 12 <= window.innerHeight;
    const fitsAbove = caret.top - GAP_PX - height - 12 >= 0;
    const up = !fitsBelow && fitsAbove;
    this.root.classList.toggle("up", up);
    this.root.style.top = `${up ? caret.top - GAP_PX - height : below}px`;
    const left = Math.min(
      Math.max(caret.left, EDGE_PX),
      window.innerWidth - WIDTH_PX,
    );
    this.root.style.left = `${Math.max(EDGE_PX, left)}px`;
  }

  private queryChanged() {
    clearTimeout(this.timer);
    const run = ++this.run;
    const query = this.input.value;
    if (query.trim() === "") {
      this.show(recentResults(this.recent(), this.docPath));
      return;
    }
    this.timer = setTimeout(async () => {
      const folder = baseFolder(this.docPath ? folderOf(this.docPath) : null);
      let found: string[] = [];
      if (folder)
        found = (
          await findDocs(folder, query, FOUND_LIMIT).catch(() => [])
        ).map((doc) => doc.path);
      if (run !== this.run || open !== this) return;
      this.show(queryResults(query, this.recent(), found, this.docPath));
    }, QUERY_DELAY_MS);
  }

  private show(results: string[]) {
    this.results = results;
    this.highlight = 0;
    this.render();
  }

  private render() {
    this.list.replaceChildren();
    this.results.forEach((path, index) => {
      const row = this.row(index);
      const name = document.createElement("strong");
      name.className = "qy-wikipick-name";
      name.textContent = fileNameOf(path);
      const dir = document.createElement("span");
      dir.className = "qy-wikipick-dir";
      dir.textContent = folderOf(path);
      dir.title = path;
      row.append(name, dir);
      row.addEventListener("click", () => this.pick(path));
    });
    if (this.results.length === 0) {
      const empty = document.createElement("div");
      empty.className = "qy-wikipick-empty";
      empty.textContent =
        this.input.value.trim() === ""
          ? "No recent documents"
          : "No matching documents";
      this.list.append(empty);
    }
    const sep = document.createElement("div");
    sep.className = "qy-menu-sep";
    sep.setAttribute("role", "separator");
    this.list.append(sep);
    const browse = this.row(this.results.length);
    browse.textContent = "Browse…";
    browse.addEventListener("click", () => void this.browse());
    this.list
      .querySelector<HTMLElement>('[aria-selected="true"]')
      ?.scrollIntoView({ block: "nearest" });
  }

  private row(index: number): HTMLButtonElement {
    const row = document.createElement("button");
    row.type = "button";
    row.className = "qy-menu-item qy-wikipick-row";
    row.setAttribute("role", "option");
    row.setAttribute("aria-selected", String(index === this.highlight));
    row.tabIndex = -1;
    row.addEventListener("mouseenter", () => {
      if (this.highlight === index) return;
      this.highlight = index;
      this.render();
    });
    row.addEventListener("mousedown", (event) => event.preventDefault());
    this.list.append(row);
    return row;
  }

  private onKey(event: KeyboardEvent) {
    const count = this.results.length + 1;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      this.highlight = (this.highlight + step + count) % count;
      this.render();
    } else if (event.key === "Enter") {
      event.preventDefault();
      const path = this.results[this.highlight];
      if (path !== undefined) this.pick(path);
      else void this.browse();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      this.close(true);
    }
  }

  private async browse() {
    const host = wikilinkHost();
    if (!host) return;
    this.browsing = true;
    try {
      const path = await host.browse();
      if (path) this.pick(path);
      else this.close(true);
    } catch (error) {
      console.error("Choosing a document failed", error);
      this.close(true);
    } finally {
      this.browsing = false;
    }
  }

  pick(path: string) {
    const text = linkTextFor(path, this.docPath);
    const { state } = this.view;
    const caret = state.selection.main.head;
    if (text !== null && state.sliceDoc(this.from, this.from + 2) === "[[") {
      let end = caret;
      while (end < caret + 2 && state.sliceDoc(end, end + 1) === "]") end += 1;
      this.view.dispatch({
        changes: { from: this.from, to: end, insert: text },
        selection: { anchor: this.from + text.length },
        userEvent: "input.complete",
        annotations: pickerInsert.of(true),
      });
    }
    this.close(true);
  }

  close(refocus: boolean) {
    if (open !== this) return;
    open = null;
    clearTimeout(this.timer);
    for (const cleanup of this.cleanups) cleanup();
    this.root.remove();
    if (refocus) this.view.focus();
  }

  docChanged(update: ViewUpdate) {
    if (update.transactions.some((tr) => tr.annotation(pickerInsert))) return;
    this.close(false);
  }
}

/** Whether code or math surrounds `pos`, where no link is written. */
function inCodeOrMath(view: EditorView, pos: number): boolean {
  const tree = syntaxTree(view.state);
  for (
    let node: ReturnType<typeof tree.resolveInner> | null = tree.resolveInner(
      pos,
      -1,
    );
    node;
    node = node.parent
  )
    if (/Code|Math/.test(node.name)) return true;
  return insideMath(view.state, pos);
}

function typedBrackets(update: ViewUpdate): number | null {
  if (!update.docChanged) return null;
  const typed = update.transactions.some(
    (tr) =>
      tr.isUserEvent("input.type") && !tr.isUserEvent("input.type.compose"),
  );
  if (!typed || update.view.composing) return null;
  let at: number | null = null;
  update.changes.iterChanges((_fromA, _toA, fromB, _toB, inserted) => {
    const text = inserted.toString();
    if (text !== "[" && text !== "[]") return;
    if (update.state.sliceDoc(fromB - 1, fromB) === "[") at = fromB - 1;
  });
  return at;
}

function escapedAt(view: EditorView, pos: number): boolean {
  const line = view.state.doc.lineAt(pos);
  let slashes = 0;
  for (
    let i = pos - 1;
    i >= line.from && view.state.sliceDoc(i, i + 1) === "\\";
    i -= 1
  )
    slashes += 1;
  return slashes % 2 === 1;
}

export function wikilinkPicker(docPath: () => string | null): Extension {
  return ViewPlugin.fromClass(
    class {
      constructor(readonly view: EditorView) {}

      update(update: ViewUpdate) {
        if (open?.view === update.view && update.docChanged)
          open.docChanged(update);
        const from = typedBrackets(update);
        if (from === null) return;
        const view = update.view;
        setTimeout(() => {
          const caret = view.state.selection.main.head;
          if (
            !view.dom.isConnected ||
            view.state.sliceDoc(caret - 2, caret) !== "[[" ||
            escapedAt(view, caret - 2) ||
            inCodeOrMath(view, caret - 2)
          )
            return;
          open?.close(false);
          open = new Picker(view, docPath(), caret - 2);
        });
      }

      destroy() {
        if (open?.view === this.view) open.close(false);
      }
    },
  );
}
