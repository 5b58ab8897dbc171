/**
 * Enter, Backspace, select-all and the vertical arrows where Markdown blocks
 * need more than a plain line break or movement.
 */
import { syntaxTree } from "@codemirror/language";
import {
  EditorSelection,
  type EditorState,
  type StateCommand,
  type TransactionSpec,
} from "@codemirror/state";
import type { KeyBinding } from "@codemirror/view";
import type { SyntaxNode } from "@lezer/common";
import { isMultiLine, mathSpansIn } from "./mathSpans";

const QUOTES_ONLY = /^((?:\s*>)+)\s*$/;
const QUOTED_EMPTY_ITEM =
  /^((?:\s*>)+)\s*(?:[-*+]|\d+[.)])(?:\s+\[[ xX]\])?\s*$/;
const EMPTY_ITEM = /^(\s*)(?:[-*+]|\d+[.)])(?:\s+\[[ xX]\])?\s*$/;
const ITEM = /^(\s*)([-*+]|(\d+)([.)]))(\s+\[[ xX]\])?\s/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})\s*[\w+#-]*\s*$/;

/** Whether line `number` lies inside a fence opened above it. */
function insideOpenFence(state: EditorState, number: number): boolean {
  let open: string | null = null;
  for (let n = 1; n < number; n += 1) {
    const text = state.doc.line(n).text;
    const fence = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(text);
    if (!fence?.[1]) continue;
    if (open === null) open = fence[1];
    else if (
      fence[1][0] === open[0] &&
      fence[1].length >= open.length &&
      fence[2]?.trim() === ""
    )
      open = null;
  }
  return open !== null;
}

function enterSpec(state: EditorState): TransactionSpec | null {
  const range = state.selection.main;
  if (!range.empty) return null;
  const pos = range.head;
  const line = state.doc.lineAt(pos);
  const atEnd = pos === line.to;
  const doc = state.doc;
  if (
    doc.sliceString(pos - 2, pos) === "$$" &&
    doc.sliceString(pos, pos + 2) === "$$"
  ) {
    return {
      changes: { from: pos, insert: "\n\n" },
      selection: { anchor: pos + 1 },
    };
  }
  const heading = /^#{1,6}\s*/.exec(line.text);
  if (
    heading &&
    pos > line.from &&
    pos - line.from <= heading[0].length &&
    pos < line.to
  ) {
    return {
      changes: { from: line.from, insert: "\n" },
      selection: { anchor: pos + 1 },
    };
  }
  if (atEnd) {
    const quotes = QUOTES_ONLY.exec(line.text);
    if (quotes?.[1]) {
      const outer = quotes[1].replace(/\s*>$/, "");
      const insert = outer.trim() === "" ? "" : `${outer} `;
      return {
        changes: { from: line.from, to: line.to, insert },
        selection: { anchor: line.from + insert.length },
      };
    }
    const quotedItem = QUOTED_EMPTY_ITEM.exec(line.text);
    if (quotedItem?.[1]) {
      const insert = `${quotedItem[1].trimEnd()} `;
      return {
        changes: { from: line.from, to: line.to, insert },
        selection: { anchor: line.from + insert.length },
      };
    }
  }
  if (!/^\s*>/.test(line.text)) {
    for (
      let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1);
      n;
      n = n.parent
    ) {
      if (n.name === "Blockquote") {
        return {
          changes: { from: pos, insert: "\n" },
          selection: { anchor: pos + 1 },
        };
      }
    }
  }
  if (atEnd && EMPTY_ITEM.test(line.text)) {
    const indent = /^\s*/.exec(line.text)?.[0].length ?? 0;
    const parent = parentItem(state, line.number, indent);
    const insert = parent ?? "";
    return {
      changes: { from: line.from, to: line.to, insert },
      selection: { anchor: line.from + insert.length },
      userEvent: "delete",
    };
  }
  if (
    atEnd &&
    FENCE_OPEN.test(line.text) &&
    !insideOpenFence(state, line.number)
  ) {
    const fence = /^( {0,3})(`{3,}|~{3,})/.exec(line.text);
    const insert = `\n\n${fence?.[1] ?? ""}${fence?.[2] ?? "```"}`;
    return { changes: { from: pos, insert }, selection: { anchor: pos + 1 } };
  }
  return null;
}

/** The marker line that continues the list item enclosing line `number` at less indentation. */
function parentItem(
  state: EditorState,
  number: number,
  indent: number,
): string | null {
  for (let n = number - 1; n >= 1; n -= 1) {
    const text = state.doc.line(n).text;
    if (text.trim() === "") continue;
    const item = ITEM.exec(text);
    const own = /^\s*/.exec(text)?.[0].length ?? 0;
    if (own >= indent) continue;
    if (!item) return null;
    const [, space = "", bullet = "", digits, delimiter, box] = item;
    const marker =
      digits !== undefined ? `${Number(digits) + 1}${delimiter}` : bullet;
    return `${space}${marker}${box ? " [ ]" : ""} `;
  }
  return null;
}

export const enterRules: StateCommand = ({ state, dispatch }) => {
  const spec = enterSpec(state);
  if (!spec) return false;
  dispatch(
    state.update(spec, {
      userEvent: spec.userEvent ?? "input",
      scrollIntoView: true,
    }),
  );
  return true;
};

export const backspaceRules: StateCommand = ({ state, dispatch }) => {
  const range = state.selection.main;
  if (!range.empty) return false;
  const line = state.doc.lineAt(range.head);
  const before = line.text.slice(0, range.head - line.from);
  const task = /^(\s*)(?:[-*+]|\d+[.)]) \[[ xX]\] $/.exec(before);
  if (task) {
    const to = range.head;
    const from = line.from + (task[1]?.length ?? 0);
    dispatch(
      state.update({ changes: { from, to }, userEvent: "delete.backward" }),
    );
    return true;
  }
  if (range.head === line.from && line.number > 2) {
    const closing = state.doc.line(line.number - 1);
    const block = mathBlockAt(state, closing.to);
    if (block && state.doc.lineAt(block.to).number === closing.number) {
      const target = state.doc.line(closing.number - 1);
      dispatch(
        state.update({ selection: { anchor: target.to }, userEvent: "select" }),
      );
      return true;
    }
  }
  return false;
};

/** The first and last line of the display formula over several lines that holds `pos`. */
function mathBlockAt(state: EditorState, pos: number) {
  for (const span of mathSpansIn(state, pos, pos)) {
    if (!span.display || !isMultiLine(state.doc, span)) continue;
    if (span.from <= pos && pos <= span.to)
      return { from: span.from, to: span.to };
  }
  return null;
}

/** The content lines of the fenced code block at `pos`, with its fence lines. */
function fencedBlockAt(state: EditorState, pos: number) {
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1);
    node;
    node = node.parent
  ) {
    if (node.name !== "FencedCode") continue;
    const first = state.doc.lineAt(node.from);
    const last = state.doc.lineAt(node.to);
    const marks = node.getChildren("CodeMark");
    const closed = marks.length > 1;
    return { first, last, closed };
  }
  return null;
}

export const selectAllInBlock: StateCommand = ({ state, dispatch }) => {
  const range = state.selection.main;
  const block = fencedBlockAt(state, range.head);
  if (!block) return false;
  const line = state.doc.lineAt(range.head);
  if (line.number === block.first.number) return false;
  if (block.closed && line.number === block.last.number) return false;
  const from = state.doc.line(block.first.number + 1).from;
  const to = block.closed
    ? state.doc.line(block.last.number - 1).to
    : block.last.to;
  if (from > to || (range.from === from && range.to === to)) return false;
  dispatch(
    state.update({
      selection: EditorSelection.single(from, to),
      userEvent: "select",
    }),
  );
  return true;
};

/** The first and last line of the fenced code or formula block around `pos`. */
function blockLinesAt(state: EditorState, pos: number) {
  const fenced = fencedBlockAt(state, pos);
  if (fenced) return fenced;
  const math = mathBlockAt(state, pos);
  if (!math) return null;
  return {
    first: state.doc.lineAt(math.from),
    last: state.doc.lineAt(math.to),
  };
}

function verticalInBlock(direction: -1 | 1): StateCommand {
  return ({ state, dispatch }) => {
    const range = state.selection.main;
    if (!range.empty) return false;
    const block = blockLinesAt(state, range.head);
    if (!block) return false;
    const line = state.doc.lineAt(range.head);
    const target = line.number + direction;
    if (target < block.first.number || target > block.last.number) return false;
    const next = state.doc.line(target);
    const column = Math.min(range.head - line.from, next.length);
    dispatch(
      state.update({
        selection: { anchor: next.from + column },
        scrollIntoView: true,
        userEvent: "select",
      }),
    );
    return true;
  };
}

/** Escape with several selection ranges keeps only a caret at the main range's head. */
export const singleCaret: StateCommand = ({ state, dispatch }) => {
  if (state.selection.ranges.length < 2) return false;
  dispatch(
    state.update({
      selection: { anchor: state.selection.main.head },
      userEvent: "select",
    }),
  );
  return true;
};

export const typingKeys: readonly KeyBinding[] = [
  { key: "Enter", run: enterRules },
  { key: "Backspace", run: backspaceRules },
  { key: "Mod-a", run: selectAllInBlock },
  { key: "Escape", run: singleCaret },
];

/** Text tabs: only the keys that do not read the text as Markdown. */
export const plainTypingKeys: readonly KeyBinding[] = [
  { key: "Escape", run: singleCaret },
];

export const blockArrowKeys: readonly KeyBinding[] = [
  { key: "ArrowUp", run: verticalInBlock(-1) },
  { key: "ArrowDown", run: verticalInBlock(1) },
];
