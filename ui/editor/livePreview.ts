/**
 * Live preview: the Markdown shown formatted while it stays the text. Marks
 * are hidden away from the selection and shown dimmed where it touches their
 * construct. Only the viewport is decorated, so the work per keystroke does
 * not grow with the length of the note.
 */
import { syntaxTree } from "@codemirror/language";
import type { EditorState, Extension, Line, Range } from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";
import type { SyntaxNode, Tree } from "@lezer/common";
import { ADDRESS_CANDIDATE, isValidTarget, withHttps } from "./addresses";
import { isNoteTarget } from "./linkTargets";
import {
  BulletWidget,
  FoldChevronWidget,
  TaskBoxWidget,
} from "./previewWidgets";
import { codeBlockPointer } from "./codeBlockEvents";
import {
  changesCodeBlocks,
  codeBlockState,
  decorateFencedCode,
} from "./codeBlocks";
import { decorationPlugin } from "./decorationPlugin";
import { FOOTNOTE_REF, FootnoteRefWidget, footnoteClicks } from "./footnotes";
import { intrawordPairs, underscoreEscaped } from "./intrawordUnderline";
import { mathRendererReady } from "./katexLoader";
import { decorateMath, mathPreview } from "./mathPreview";
import type { MathSpan } from "./mathSpans";
import { changesFolds, foldStartsAt, listFolding } from "./listFolding";
import { mermaidDiagrams } from "./mermaidDiagrams";
import { findActive, findQueryChanged } from "./find/findState";
import { decorateImage, remeasures } from "./images/imageWidget";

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
const EXCLUDED_OR_CODE = new Set([...EXCLUDED, ...CODE]);
const LISTS = new Set(["BulletList", "OrderedList"]);
const LINK_FORM = /^\[([^\]]*)\]\((\s*)([^\s()"'<>]*)(\s*)\)$/;
const TASK = /^(\s+)\[([ xX])\](?=\s|$)/;

interface Span {
  readonly from: number;
  readonly to: number;
}

const overlaps = (a: Span, from: number, to: number) =>
  a.from < to && from < a.to;

class Builder {
  readonly out: Range<Decoration>[] = [];
  readonly head: { from: number; to: number };
  /** The underscore pairs of intraword underlines; the emphasis-mark rule leaves them alone. */
  readonly underlinePairs: Span[] = [];
  private readonly addressLines = new Map<number, Span[]>();
  /** The formulas of the decorated stretch, in order; other rules leave them alone. */
  math: readonly MathSpan[] = [];

  constructor(
    readonly state: EditorState,
    readonly tree: Tree,
    /** The part of the text being decorated. */
    readonly visible: Span,
  ) {
    this.head = state.selection.main;
  }

  /** The formula overlapping or touching [from, to], if any. */
  private mathNear(from: number, to: number): MathSpan | undefined {
    let lo = 0;
    let hi = this.math.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.math[mid]!.to < from) lo = mid + 1;
      else hi = mid;
    }
    const span = this.math[lo];
    return span && span.from <= to ? span : undefined;
  }

  insideMath(from: number, to: number): boolean {
    const span = this.mathNear(from, to);
    return span !== undefined && span.from <= from && to <= span.to;
  }

  touchesMath(from: number, to: number): boolean {
    return this.mathNear(from, to) !== undefined;
  }

  touches(from: number, to: number): boolean {
    return this.head.from <= to && from <= this.head.to;
  }

  /** Whether a caret of any selection range sits at `pos`. */
  caretAt(pos: number): boolean {
    return this.state.selection.ranges.some((r) => r.empty && r.head === pos);
  }

  /** Whether a node named in `names` touches [from, to]. */
  touchesNode(from: number, to: number, names: Set<string>): boolean {
    let found = false;
    this.tree.iterate({
      from,
      to,
      enter: (node) => {
        if (found) return false;
        if (names.has(node.name)) found = true;
        return !found;
      },
    });
    return found;
  }

  /** The valid bare addresses of a line, found once per build. */
  addressesOn(lineNumber: number): Span[] {
    let spans = this.addressLines.get(lineNumber);
    if (!spans) {
      const textLine = this.state.doc.line(lineNumber);
      spans = [];
      for (const match of textLine.text.matchAll(ADDRESS_CANDIDATE)) {
        if (!isValidTarget(match[0])) continue;
        const from = textLine.from + (match.index ?? 0);
        spans.push({ from, to: from + match[0].length });
      }
      this.addressLines.set(lineNumber, spans);
    }
    return spans;
  }

  touchesAddress(from: number, to: number): boolean {
    const { doc } = this.state;
    const last = doc.lineAt(to).number;
    for (let n = doc.lineAt(from).number; n <= last; n += 1)
      if (this.addressesOn(n).some((a) => a.from <= to && from <= a.to))
        return true;
    return false;
  }

  /**
   * Adds a decoration. The view refuses a plugin's replacement that covers a
   * line break, so hidden text is hidden line by line, keeping the breaks,
   * and a widget that would span one is left out.
   */
  add(from: number, to: number, deco: Decoration) {
    if (to <= from) return;
    const { doc } = this.state;
    const first = doc.lineAt(from);
    if (!deco.point || to <= first.to) {
      this.out.push(deco.range(from, to));
      return;
    }
    if (deco.spec.widget) return;
    for (let part = first; part.from < to; part = doc.line(part.number + 1)) {
      const start = Math.max(from, part.from);
      const end = Math.min(to, part.to);
      if (end > start) this.out.push(deco.range(start, end));
      if (part.number === doc.lines) break;
    }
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

/** A chevron before an item whose nested list goes on past its first line. */
function foldChevron(b: Builder, item: SyntaxNode | null, markLine: Line) {
  if (!item || ![...LISTS].some((list) => item.getChild(list))) return;
  const last = b.state.doc.lineAt(item.to);
  if (last.number <= markLine.number) return;
  const collapsed = foldStartsAt(b.state, markLine.to);
  b.out.push(
    Decoration.widget({
      widget: new FoldChevronWidget(markLine.to, last.to, collapsed),
      side: -1,
    }).range(markLine.from),
  );
}

function decorateListMark(b: Builder, node: SyntaxNode) {
  const { doc } = b.state;
  const markLine = doc.lineAt(node.from);
  b.lineClass(node.from, "cm-list-line");
  foldChevron(b, node.parent, markLine);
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
    // The text (and its strike-through) starts after the gap behind the box.
    const textStart =
      boxEnd +
      (/^\s*/.exec(doc.sliceString(boxEnd, markLine.to))?.[0].length ?? 0);
    b.add(textStart, markLine.to, mark("cm-task-text"));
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
  if (target !== "" && !isValidTarget(target) && !isNoteTarget(target)) return;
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

/** A quote line with one bar per level: its depth is the number of `>` it starts with. */
function quoteLine(b: Builder, quoted: Line) {
  const markers = /^(?:\s*>)+/.exec(quoted.text)?.[0] ?? "";
  const depth = Math.max(1, markers.split(">").length - 1);
  b.out.push(
    Decoration.line({
      class: "cm-quote",
      attributes: { style: `--qy-quote-depth: ${depth}` },
    }).range(quoted.from),
  );
}

/** Decorates the lines of an outermost quote; nested quotes are drawn by their lines' depth. */
function decorateQuote(b: Builder, node: SyntaxNode) {
  for (let up = node.parent; up; up = up.parent)
    if (up.name === "Blockquote") return;
  const { doc } = b.state;
  const first = doc.lineAt(node.from);
  const last = doc.lineAt(node.to);
  quoteLine(b, first);
  for (let n = first.number + 1; n <= last.number; n += 1) {
    const quoted = doc.line(n);
    if (/^ {0,3}>/.test(quoted.text)) quoteLine(b, quoted);
  }
}

function underscored(b: Builder, node: SyntaxNode): boolean {
  return b.state.doc.sliceString(node.from, node.from + 1) === "_";
}

function escapedInLine(b: Builder, pos: number): boolean {
  const textLine = b.state.doc.lineAt(pos);
  return underscoreEscaped(textLine.text, pos - textLine.from);
}

/** Underscore emphasis whose outer underscore is escaped, or that runs into an address, stays text. */
function plainUnderscores(b: Builder, node: SyntaxNode): boolean {
  return (
    escapedInLine(b, node.from) ||
    escapedInLine(b, node.to - 1) ||
    b.touchesAddress(node.from, node.to)
  );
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
    const underline = underscored(b, node);
    if (underline && plainUnderscores(b, node)) return false;
    const cls = underline ? "cm-underline" : MARKED_SPANS[name]!;
    b.add(
      node.from,
      node.to,
      name === "InlineCode" ? mark(cls, { spellcheck: "false" }) : mark(cls),
    );
    return true;
  }
  switch (name) {
    case "FencedCode":
      decorateFencedCode(b.state, node, b.out, b.visible);
      return false;
    case "CodeBlock":
    case "HTMLBlock":
    case "Table":
      return false;
    case "Image":
      decorateImage(b.state, node.from, node.to, b.out);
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
  if (
    MARKS.has(name) &&
    node.parent &&
    !b.underlinePairs.some((pair) => overlaps(pair, node.from, node.to))
  ) {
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

function strongEmphasisCovers(tree: Tree, from: number, to: number) {
  for (
    let node: SyntaxNode | null = tree.resolveInner(from, 1);
    node;
    node = node.parent
  )
    if (node.name === "StrongEmphasis" && node.from === from && node.to === to)
      return true;
  return false;
}

/**
 * Intraword double underscores. Found before the tree walk, which leaves
 * their underscores to this pass when the grammar also took them as marks.
 */
function decorateIntrawordUnderlines(b: Builder, textLine: Line) {
  for (const [start, end] of intrawordPairs(textLine.text)) {
    const from = textLine.from + start;
    const to = textLine.from + end;
    if (
      b.touchesNode(from, to, EXCLUDED_OR_CODE) ||
      b.touchesAddress(from, to) ||
      b.touchesMath(from, to) ||
      strongEmphasisCovers(b.tree, from, to)
    )
      continue;
    const touched = b.touches(from, to);
    b.underlinePairs.push({ from, to: from + 2 }, { from: to - 2, to });
    b.syntaxMark(from, from + 2, touched);
    b.add(from + 2, to - 2, mark("cm-underline"));
    b.syntaxMark(to - 2, to, touched);
  }
}

function decorateFootnoteRefs(b: Builder, textLine: Line) {
  for (const match of textLine.text.matchAll(FOOTNOTE_REF)) {
    const from = textLine.from + (match.index ?? 0);
    const to = from + match[0].length;
    if (
      b.touches(from, to) ||
      b.caretAt(from) ||
      b.caretAt(to) ||
      b.insideMath(from, to) ||
      b.touchesNode(from, to, CODE)
    )
      continue;
    b.add(
      from,
      to,
      Decoration.replace({ widget: new FootnoteRefWidget(match[1] ?? "") }),
    );
  }
}

function decorateAddresses(b: Builder, textLine: Line) {
  for (const address of b.addressesOn(textLine.number)) {
    if (
      insideAny(b.tree, address.from, EXCLUDED_OR_CODE) ||
      b.insideMath(address.from, address.to)
    )
      continue;
    const href = withHttps(b.state.sliceDoc(address.from, address.to));
    b.add(
      address.from,
      address.to,
      mark("cm-url", { "data-href": href, spellcheck: "false" }),
    );
  }
}

function decorateUnderlineTags(b: Builder, textLine: Line) {
  const { text } = textLine;
  for (const match of text.matchAll(/<u>(.*?)<\/u>/gi)) {
    const start = textLine.from + (match.index ?? 0);
    const end = start + match[0].length;
    const escaped = text[(match.index ?? 0) - 1] === "\\";
    const inside =
      end - 4 > start + 3 && insideAny(b.tree, start + 3, EXCLUDED_OR_CODE);
    if (
      escaped ||
      inside ||
      insideAny(b.tree, start, CODE) ||
      b.touchesMath(start, end)
    )
      continue;
    const touched = b.touches(start, end);
    b.syntaxMark(start, start + 3, touched);
    b.add(start + 3, end - 4, mark("cm-underline"));
    b.syntaxMark(end - 4, end, touched);
  }
}

function eachLine(
  b: Builder,
  from: number,
  to: number,
  pass: (textLine: Line) => void,
) {
  for (let pos = from; pos <= to;) {
    const textLine = b.state.doc.lineAt(pos);
    pass(textLine);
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
    const tree = syntaxTree(state);
    const b = new Builder(state, tree, { from, to });
    b.math = decorateMath(state, from, to, b.out);
    eachLine(b, from, to, (textLine) =>
      decorateIntrawordUnderlines(b, textLine),
    );
    tree.iterate({
      from,
      to,
      enter: (node) =>
        !b.insideMath(node.from, node.to) && decorateNode(b, node.node),
    });
    eachLine(b, from, to, (textLine) => {
      decorateAddresses(b, textLine);
      decorateUnderlineTags(b, textLine);
      decorateFootnoteRefs(b, textLine);
    });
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
  // Matches of the find bar are shown in the Markdown source.
  if (findActive(view.state)) return Decoration.none;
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
      findQueryChanged(update) ||
      syntaxTree(update.startState) !== syntaxTree(update.state) ||
      update.transactions.some(
        (tr) =>
          changesFolds(tr) ||
          changesCodeBlocks(tr) ||
          remeasures(tr) ||
          tr.effects.some((e) => e.is(mathRendererReady)),
      ),
  );
  return [
    plugin,
    EditorView.atomicRanges.of(
      (view) => view.plugin(plugin)?.decorations ?? Decoration.none,
    ),
    listFolding(),
    footnoteClicks(),
    mathPreview(),
    codeBlockState(),
    codeBlockPointer(),
    mermaidDiagrams(),
  ];
}
