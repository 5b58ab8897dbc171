/**
 * Mermaid blocks drawn as diagrams while the selection stays away from
 * them. The blocks are tracked in a range set that is mapped through each
 * change and re-read from the syntax tree only where the change (or the
 * parser's progress) reached, so typing costs the same in any length of
 * note. A diagram is drawn again only when its source or the theme changes.
 */
import { syntaxTree } from "@codemirror/language";
import {
  RangeSet,
  RangeValue,
  StateField,
  type EditorState,
  type Extension,
  type Range,
  type Transaction,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  WidgetType,
  type DecorationSet,
} from "@codemirror/view";
import type { Tree } from "@lezer/common";
import { blockBody, closedBlockAt, isMermaid } from "./codeFences";
import { diagramErrorText, renderDiagram } from "./mermaidRenderer";

class DiagramSource extends RangeValue {
  constructor(readonly source: string) {
    super();
  }
  override eq(other: DiagramSource) {
    return other.source === this.source;
  }
}

/** The nodes that may hold a fenced block; no other node is entered. */
const CONTAINERS = new Set([
  "Document",
  "BulletList",
  "OrderedList",
  "ListItem",
  "Blockquote",
]);

/** The closed `mermaid` blocks of the document whose nodes meet [from, to]. */
function diagramsIn(
  state: EditorState,
  tree: Tree,
  from: number,
  to: number,
): Range<DiagramSource>[] {
  const found: Range<DiagramSource>[] = [];
  tree.iterate({
    from,
    to,
    enter: (node) => {
      if (node.name !== "FencedCode") return CONTAINERS.has(node.name);
      const block = closedBlockAt(state.doc, node.from, node.to);
      if (block && isMermaid(block))
        found.push(
          new DiagramSource(blockBody(state.doc, block)).range(
            block.from,
            block.to,
          ),
        );
      return false;
    },
  });
  return found;
}

/** The top-level node of `tree` around `pos`, or [pos, pos] between nodes. */
function topLevelAround(tree: Tree, pos: number): { from: number; to: number } {
  let node = tree.resolveInner(pos, 1);
  while (node.parent && node.parent.name !== "Document") node = node.parent;
  return node.name === "Document" ? { from: pos, to: pos } : node;
}

interface Span {
  readonly from: number;
  readonly to: number;
}

/**
 * Maps the blocks through `tr` and re-reads them from the tree where the
 * change or the parser's progress reached; returns the spans re-read.
 */
function updateBlocks(
  blocks: RangeSet<DiagramSource>,
  tr: Transaction,
): { blocks: RangeSet<DiagramSource>; spans: Span[] } {
  const tree = syntaxTree(tr.state);
  const before = syntaxTree(tr.startState);
  const spans: Span[] = [];
  if (!tr.docChanged) {
    if (tree === before) return { blocks, spans };
    // The parser went on: read what it reached; a fresh parse reads everything.
    const start = tree.length > before.length ? before.length : 0;
    spans.push({ from: topLevelAround(tree, start).from, to: tree.length });
  } else {
    blocks = blocks.map(tr.changes);
    const end = tr.state.doc.length;
    tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
      // Whatever the edit turned into a block, or out of one, lies in the
      // top-level nodes around it, before and after the edit.
      const from = Math.min(
        tr.changes.mapPos(topLevelAround(before, fromA).from, -1),
        topLevelAround(tree, fromB).from,
      );
      const to = Math.max(
        tr.changes.mapPos(topLevelAround(before, toA).to, 1),
        topLevelAround(tree, toB).to,
        toB,
      );
      spans.push({ from, to: Math.min(to, end) });
    });
  }
  for (const { from, to } of spans)
    blocks = blocks.update({
      filter: (a, b) => b < from || a > to,
      filterFrom: from,
      filterTo: to,
      add: diagramsIn(tr.state, tree, from, to),
      sort: true,
    });
  return { blocks, spans };
}

const themeWatchers = new Set<() => void>();
let themeObserver: MutationObserver | null = null;

/** Whether `box` is drawn in a dark theme: its nearest themed ancestor's, else the page's. */
function isDark(box: HTMLElement): boolean {
  const themed =
    box.parentElement?.closest<HTMLElement>("[data-theme]") ??
    document.documentElement;
  return themed.dataset.theme === "dark";
}

/** Calls `redraw` whenever the document's theme changes, until the returned stop is called. */
function watchTheme(redraw: () => void): () => void {
  themeWatchers.add(redraw);
  if (!themeObserver) {
    themeObserver = new MutationObserver(() => {
      for (const watcher of themeWatchers) watcher();
    });
    themeObserver.observe(document.documentElement, {
      attributes: true,
      attributeFilter: ["data-theme"],
    });
  }
  return () => {
    themeWatchers.delete(redraw);
    if (themeWatchers.size === 0) {
      themeObserver?.disconnect();
      themeObserver = null;
    }
  };
}

const stoppers = new WeakMap<HTMLElement, () => void>();

class DiagramWidget extends WidgetType {
  constructor(readonly source: string) {
    super();
  }

  override eq(other: DiagramWidget) {
    return other.source === this.source;
  }

  toDOM(view: EditorView) {
    const box = document.createElement("div");
    box.className = "qy-mermaid qy-themed-scroll";
    box.tabIndex = 0;
    box.setAttribute(
      "aria-label",
      "Mermaid diagram. Press Enter to edit source.",
    );
    box.textContent = "Rendering diagram…";
    let latest = 0;
    let shownDark: boolean | null = null;
    const draw = () => {
      const dark = isDark(box);
      if (dark === shownDark) return;
      shownDark = dark;
      const ticket = (latest += 1);
      renderDiagram(this.source, dark).then(
        (svg) => {
          if (ticket !== latest) return;
          box.classList.remove("qy-mermaid-error");
          // The SVG was sanitised by the renderer.
          box.innerHTML = svg;
        },
        (error: unknown) => {
          if (ticket !== latest) return;
          box.classList.add("qy-mermaid-error");
          box.textContent = `Diagram error: ${diagramErrorText(error)}`;
        },
      );
    };
    // The box is placed in the editor only after this returns; its theme is
    // that of the editor it lands in (a print copy is light in a dark window).
    queueMicrotask(draw);
    stoppers.set(box, watchTheme(draw));
    const edit = () => {
      const start = view.posAtDOM(box);
      const caret = Math.min(start + 3, view.state.doc.length);
      view.dispatch({ selection: { anchor: caret }, scrollIntoView: true });
      view.focus();
    };
    box.addEventListener("mousedown", (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      edit();
    });
    box.addEventListener("keydown", (event) => {
      if (event.key !== "Enter") return;
      event.preventDefault();
      edit();
    });
    return box;
  }

  override destroy(dom: HTMLElement) {
    stoppers.get(dom)?.();
    stoppers.delete(dom);
  }

  override ignoreEvent() {
    return true;
  }

  override get estimatedHeight() {
    return 200;
  }
}

function touchesSelection(state: EditorState, from: number, to: number) {
  return state.selection.ranges.some((r) => r.from <= to && from <= r.to);
}

/** The diagram widgets of the blocks meeting [from, to] that the selection leaves alone. */
function widgetsIn(
  blocks: RangeSet<DiagramSource>,
  state: EditorState,
  from: number,
  to: number,
): Range<Decoration>[] {
  const shown: Range<Decoration>[] = [];
  blocks.between(from, to, (start, end, value) => {
    if (touchesSelection(state, start, end)) return;
    shown.push(
      Decoration.replace({
        widget: new DiagramWidget(value.source),
        block: true,
      }).range(start, end),
    );
  });
  return shown;
}

interface Diagrams {
  readonly blocks: RangeSet<DiagramSource>;
  readonly decorations: DecorationSet;
}

const diagramField = StateField.define<Diagrams>({
  create(state) {
    const tree = syntaxTree(state);
    const blocks = RangeSet.of(diagramsIn(state, tree, 0, tree.length), true);
    const end = state.doc.length;
    return {
      blocks,
      decorations: Decoration.set(widgetsIn(blocks, state, 0, end), true),
    };
  },
  update(value, tr) {
    const { blocks, spans } = updateBlocks(value.blocks, tr);
    if (spans.length === 0 && !tr.selection) return value;
    // Redraw where blocks were re-read and where the selection was or is.
    const redraw = [...spans];
    for (const range of tr.startState.selection.ranges)
      redraw.push({
        from: tr.changes.mapPos(range.from, -1),
        to: tr.changes.mapPos(range.to, 1),
      });
    for (const range of tr.state.selection.ranges) redraw.push(range);
    let decorations = value.decorations.map(tr.changes);
    for (const span of redraw) {
      let from = span.from;
      let to = span.to;
      blocks.between(from, to, (start, end) => {
        from = Math.min(from, start);
        to = Math.max(to, end);
      });
      decorations = decorations.update({
        filter: (a, b) => b < from || a > to,
        filterFrom: from,
        filterTo: to,
        add: widgetsIn(blocks, tr.state, from, to),
        sort: true,
      });
    }
    return { blocks, decorations };
  },
  provide: (field) =>
    EditorView.decorations.from(field, (value) => value.decorations),
});

export function mermaidDiagrams(): Extension {
  return diagramField;
}
