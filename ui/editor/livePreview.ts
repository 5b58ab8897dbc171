/**
 * Live preview: the Markdown shown formatted while it stays the text. Marks
 * are hidden away from the selection and shown dimmed where it touches their
 * construct. Only the viewport is decorated, so the work per keystroke does
 * not grow with the length of the note.
 */
import { syntaxTree } from "@codemirror/language";
import type { EditorState, Extension, Range } from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";
import type { SyntaxNode, Tree } from "@lezer/common";
import { ADDRESS_CANDIDATE, isValidTarget, withHttps } from "./addresses";
import { BulletWidget, TaskBoxWidget } from "./previewWidgets";
import { decorationPlugin } from "./decorationPlugin";

const hidden = Decoration.replace({});
const dimmed = Decoration.mark({ class: "cm-md-mark" });
const line = (cls: string) => Decoration.line({ class: cls });
const mark = (cls: string, attributes?: Record<string, string>) =>
  Decoration.mark({ class: cls, ...(attributes && { attributes }) });

const MARKED_SPANS: Record<string, string> = {
  StrongEmphasis: "cm-strong",
  Emphasis: "cm-em",
  Strikethrough: "cm-strike",
  InlineCode: "cm-code-inline",
};
const MARKS = new Set(["EmphasisMark", "CodeMark", "StrikethroughMark"]);
const EXCLUDED = new Set([
  "Table",
  "Link",
  "Image",
  "URL",
  "Autolink",
  "HTMLBlock",
  "HTMLTag",
]);
const CODE = new Set(["FencedCode", "InlineCode", "CodeBlock", "CodeText"]);
const LISTS = new Set(["BulletList", "OrderedList"]);
const LINK_FORM = /^\[([^\]]*)\]\((\s*)([^\s()"'<>]*)(\s*)\)$/;
const TASK = /^(\s+)\[([ xX])\](?=\s|$)/;

class Builder {
  readonly out: Range<Decoration>[] = [];
  readonly head: { from: number; to: number };

  constructor(readonly state: EditorState) {
    this.head = state.selection.main;
  }

  touches(from: number, to: number): boolean {
    return this.head.from <= to && from <= this.head.to;
  }

  add(from: number, to: number, deco: Decoration) {
    if (to > from) this.out.push(deco.range(from, to));
  }

  lineClass(pos: number, cls: string) {
    this.out.push(line(cls).range(this.state.doc.lineAt(pos).from));
  }

  /** A mark dimmed when its construct is touched, else hidden. */
  syntaxMark(from: number, to: number, touched: boolean) {
    if (to > from) this.out.push((touched ? dimmed : hidden).range(from, to));
  }
}

function headingLevel(name: string): number {
  const match = /^ATXHeading(\d)$/.exec(name);
  return match ? Number(match[1]) : 0;
}

function listDepth(node: SyntaxNode): number {
  let depth = 0;
  for (let parent = node.parent; parent; parent = parent.parent)
    if (LISTS.has(parent.name)) depth += 1;
  return depth;
}

function decorateListMark(b: Builder, node: SyntaxNode) {
  const { doc } = b.state;
  const markLine = doc.lineAt(node.from);
  b.lineClass(node.from, "cm-list-line");
  const rest = doc.sliceString(node.to, markLine.to);
  const task = TASK.exec(rest);
  if (task) {
    const boxStart = node.to + (task[1]?.length ?? 0);
    const boxEnd = boxStart + 3;
    const checked = task[2] !== " ";
    b.lineClass(
      node.from,
      checked ? "cm-task-line cm-task-done" : "cm-task-line",
    );
    if (b.touches(node.from, boxEnd - 1)) {
      b.add(node.from, node.to, dimmed);
      b.add(boxStart, boxEnd, dimmed);
    } else {
      b.add(
        node.from,
        boxEnd,
        Decoration.replace({ widget: new TaskBoxWidget(checked) }),
      );
    }
    if (markLine.to > boxEnd) b.add(boxEnd, markLine.to, mark("cm-task-text"));
    return;
  }
  const marker = doc.sliceString(node.from, node.to);
  if (marker === "*" || marker === "+") {
    const level = ((listDepth(node) - 1) % 4) + 1;
    b.add(
      node.from,
      node.to,
      Decoration.replace({ widget: new BulletWidget(level) }),
    );
  } else if (marker === "-") {
    b.add(node.from, node.to, mark("cm-list-dash"));
  }
}

function decorateLink(b: Builder, node: SyntaxNode) {
  const text = b.state.doc.sliceString(node.from, node.to);
  const form = LINK_FORM.exec(text);
  if (!form) return;
  const [, label = "", spaceBefore = "", target = "", spaceAfter = ""] = form;
  if (target !== "" && !isValidTarget(target)) return;
  const open = node.from;
  const labelEnd = open + 1 + label.length;
  const targetStart = labelEnd + 2 + spaceBefore.length;
  const targetEnd = targetStart + target.length;
  const close = targetEnd + spaceAfter.length;
  const link = mark("cm-link", { "data-href": target, spellcheck: "false" });
  if (b.touches(node.from, node.to)) {
    b.add(open, open + 1, dimmed);
    b.add(open + 1, labelEnd, link);
    b.add(labelEnd, targetStart, dimmed);
    b.add(targetStart, targetEnd, link);
    b.add(targetEnd, node.to, dimmed);
  } else if (target !== "" && label !== "") {
    b.add(open, open + 1, hidden);
    b.add(open + 1, labelEnd, link);
    b.add(labelEnd, node.to, hidden);
  } else if (target !== "") {
    b.add(open, targetStart, hidden);
    b.add(targetStart, targetEnd, link);
    b.add(targetEnd, node.to, hidden);
  } else {
    b.add(open, open + 1, dimmed);
    b.add(open + 1, labelEnd, link);
    b.add(labelEnd, close + 1, dimmed);
  }
}

function decorateQuote(b: Builder, node: SyntaxNode) {
  const { doc } = b.state;
  const first = doc.lineAt(node.from);
  const last = doc.lineAt(node.to);
  b.lineClass(first.from, "cm-quote");
  for (let n = first.number + 1; n <= last.number; n += 1) {
    const quoted = doc.line(n);
    if (/^ {0,3}>/.test(quoted.text)) b.lineClass(quoted.from, "cm-quote");
  }
}

function underscored(b: Builder, node: SyntaxNode): boolean {
  return b.state.doc.sliceString(node.from, node.from + 1) === "_";
}

/** Applies the rule for one node; false when its children are not to be visited. */
function decorateNode(b: Builder, node: SyntaxNode): boolean {
  const { name } = node;
  const level = headingLevel(name);
  if (level > 0) {
    b.lineClass(node.from, `cm-h cm-h${level}`);
    return true;
  }
  if (name in MARKED_SPANS) {
    const cls = underscored(b, node) ? "cm-underline" : MARKED_SPANS[name]!;
    b.add(
      node.from,
      node.to,
      name === "InlineCode" ? mark(cls, { spellcheck: "false" }) : mark(cls),
    );
    return true;
  }
  switch (name) {
    case "FencedCode":
    case "CodeBlock":
    case "HTMLBlock":
    case "Table":
    case "Image":
      return false;
    case "Link":
      decorateLink(b, node);
      return false;
    case "ListMark":
      decorateListMark(b, node);
      return true;
    case "Blockquote":
      decorateQuote(b, node);
      return true;
    case "QuoteMark": {
      const quoteLine = b.state.doc.lineAt(node.from);
      if (b.touches(quoteLine.from, quoteLine.to))
        b.add(node.from, node.to, dimmed);
      else {
        const space =
          b.state.doc.sliceString(node.to, node.to + 1) === " " ? 1 : 0;
        b.add(node.from, node.to + space, hidden);
      }
      return true;
    }
    case "HeaderMark": {
      const space =
        b.state.doc.sliceString(node.to, node.to + 1) === " " ? 1 : 0;
      if (b.touches(node.from, node.to)) b.add(node.from, node.to, dimmed);
      else b.add(node.from, node.to + space, hidden);
      return true;
    }
  }
  if (MARKS.has(name) && node.parent) {
    b.syntaxMark(
      node.from,
      node.to,
      b.touches(node.parent.from, node.parent.to),
    );
  }
  return true;
}

function insideAny(tree: Tree, pos: number, names: Set<string>): boolean {
  for (
    let node: SyntaxNode | null = tree.resolveInner(pos, 1);
    node;
    node = node.parent
  )
    if (names.has(node.name)) return true;
  return false;
}

const EXCLUDED_OR_CODE = new Set([...EXCLUDED, ...CODE]);

/** The text passes over the visible lines: bare addresses and underline tags. */
function decorateText(b: Builder, tree: Tree, from: number, to: number) {
  const { doc } = b.state;
  for (let pos = from; pos <= to;) {
    const textLine = doc.lineAt(pos);
    const text = textLine.text;
    for (const match of text.matchAll(ADDRESS_CANDIDATE)) {
      const start = textLine.from + (match.index ?? 0);
      if (!isValidTarget(match[0]) || insideAny(tree, start, EXCLUDED_OR_CODE))
        continue;
      b.add(
        start,
        start + match[0].length,
        mark("cm-url", {
          "data-href": withHttps(match[0]),
          spellcheck: "false",
        }),
      );
    }
    for (const match of text.matchAll(/<u>(.*?)<\/u>/gi)) {
      const start = textLine.from + (match.index ?? 0);
      const end = start + match[0].length;
      const escaped = text[(match.index ?? 0) - 1] === "\\";
      const inside =
        end - 4 > start + 3 && insideAny(tree, start + 3, EXCLUDED_OR_CODE);
      if (escaped || inside || insideAny(tree, start, CODE)) continue;
      const touched = b.touches(start, end);
      b.syntaxMark(start, start + 3, touched);
      b.add(start + 3, end - 4, mark("cm-underline"));
      b.syntaxMark(end - 4, end, touched);
    }
    pos = textLine.to + 1;
  }
}

/** The live-preview decorations of the lines from `from` to `to`. */
export function buildPreview(
  state: EditorState,
  from: number,
  to: number,
): DecorationSet {
  try {
    const b = new Builder(state);
    const tree = syntaxTree(state);
    tree.iterate({ from, to, enter: (node) => decorateNode(b, node.node) });
    decorateText(b, tree, from, to);
    return Decoration.set(b.out, true);
  } catch (error) {
    console.error(
      "livePreview: buildDecorations failed, rendering plain",
      error,
    );
    return Decoration.none;
  }
}

function previewOfView(view: EditorView): DecorationSet {
  const { from, to } = view.viewport;
  return buildPreview(view.state, from, to);
}

export function livePreview(): Extension {
  const plugin = decorationPlugin(
    previewOfView,
    (update) =>
      update.docChanged ||
      update.selectionSet ||
      update.viewportChanged ||
      syntaxTree(update.startState) !== syntaxTree(update.state),
  );
  return [
    plugin,
    EditorView.atomicRanges.of(
      (view) => view.plugin(plugin)?.decorations ?? Decoration.none,
    ),
  ];
}
