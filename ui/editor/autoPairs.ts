/**
 * What typing one character does beyond inserting it: links and task boxes
 * on space, bullets, the third backtick, stepping over closers, wrapping the
 * selection and typing pairs.
 */
import { syntaxTree } from "@codemirror/language";
import type { SyntaxNode } from "@lezer/common";
import {
  EditorSelection,
  type EditorState,
  type Extension,
  type TransactionSpec,
} from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { looksLikeAddress } from "./insertCommands";

export interface PairFlags {
  readonly autoQuotes: boolean;
  readonly autoBrackets: boolean;
  readonly autoMarkdown: boolean;
  readonly autoPairAfterText: boolean;
  /** False in text tabs: typing never turns plain text into Markdown there. */
  readonly markdown: boolean;
}

interface Pair {
  readonly open: string;
  readonly close: string;
  readonly wrap: string;
}

function pairTable(flags: PairFlags): Map<string, Pair> {
  const table = new Map<string, Pair>();
  const same = (c: string, wrap = c) =>
    table.set(c, { open: c, close: c, wrap });
  if (flags.autoMarkdown && flags.markdown) {
    for (const c of ["$", "`", "*", "_"]) same(c);
    same("~", "~~");
  }
  if (flags.autoQuotes) {
    same('"');
    same("'");
  }
  if (flags.autoBrackets) {
    for (const [open, close] of [
      ["(", ")"],
      ["[", "]"],
      ["{", "}"],
    ] as const)
      table.set(open, { open, close, wrap: open });
  }
  return table;
}

const TOP_LEVEL = "(?:com|org|net|io|dev|co|edu|gov|app|ai)";
const LINK_CANDIDATE = new RegExp(
  `^(?:https?://|www\\.)|\\.${TOP_LEVEL}(?:[/?#]|$)`,
  "i",
);

function insideNode(
  state: EditorState,
  pos: number,
  names: readonly string[],
): boolean {
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1);
    node;
    node = node.parent
  ) {
    if (names.includes(node.name)) return true;
  }
  return false;
}

function linkOnSpace(state: EditorState, pos: number): TransactionSpec | null {
  const line = state.doc.lineAt(pos);
  const word = /\S+$/.exec(line.text.slice(0, pos - line.from))?.[0];
  if (!word || !LINK_CANDIDATE.test(word) || !looksLikeAddress(word))
    return null;
  if (
    insideNode(state, pos, [
      "Link",
      "Image",
      "InlineCode",
      "FencedCode",
      "CodeText",
    ])
  )
    return null;
  const target = /^https?:\/\//i.test(word) ? word : `https://${word}`;
  const insert = `[](${target}) `;
  const from = pos - word.length;
  return {
    changes: { from, to: pos, insert },
    selection: { anchor: from + insert.length },
  };
}

const TASK_START = /^(\s*)(?:([-*+]|\d+[.)])\s+)?(\[\]|\[ \]|\[)$/;

function taskOnSpace(state: EditorState, pos: number): TransactionSpec | null {
  const line = state.doc.lineAt(pos);
  const match = TASK_START.exec(line.text.slice(0, pos - line.from));
  if (!match) return null;
  const next = state.doc.sliceString(pos, pos + 1);
  if (match[3] === "[" && next !== "]") return null;
  if (insideNode(state, pos, ["FencedCode", "InlineCode"])) return null;
  const insert = `${match[1]}${match[2] ?? "-"} [ ] `;
  const to = match[3] === "[" ? pos + 1 : pos;
  return {
    changes: { from: line.from, to, insert },
    selection: { anchor: line.from + insert.length },
  };
}

function bulletOnSpace(
  state: EditorState,
  pos: number,
): TransactionSpec | null {
  const line = state.doc.lineAt(pos);
  const match = /^(\s*)\*$/.exec(line.text.slice(0, pos - line.from));
  if (!match || state.doc.sliceString(pos, pos + 1) !== "*") return null;
  const insert = `${match[1]}* `;
  return {
    changes: { from: line.from, to: pos + 1, insert },
    selection: { anchor: line.from + insert.length },
  };
}

/** The change typing `text` makes under the pair rules, or null to type it plainly. */
export function pairInput(
  state: EditorState,
  text: string,
  flags: PairFlags,
): TransactionSpec | null {
  const range = state.selection.main;
  if (state.selection.ranges.length > 1 || text.length !== 1) return null;
  const pos = range.head;
  if (flags.markdown && text === " " && range.empty) {
    const spec =
      linkOnSpace(state, pos) ??
      taskOnSpace(state, pos) ??
      bulletOnSpace(state, pos);
    if (spec) return spec;
  }
  if (
    flags.markdown &&
    text === "`" &&
    range.empty &&
    state.doc.sliceString(pos - 2, pos) === "``"
  ) {
    return {
      changes: { from: pos, insert: "`" },
      selection: { anchor: pos + 1 },
    };
  }
  const pairs = pairTable(flags);
  const closers = new Set([...pairs.values()].map((pair) => pair.close));
  if (
    range.empty &&
    closers.has(text) &&
    state.doc.sliceString(pos, pos + 1) === text
  ) {
    return { selection: { anchor: pos + 1 } };
  }
  const pair = pairs.get(text);
  if (!pair) return null;
  if (!range.empty) {
    const inner = state.doc.sliceString(range.from, range.to);
    const open = pair.wrap;
    const close = pair.wrap === pair.open ? pair.close : pair.wrap;
    return {
      changes: { from: range.from, to: range.to, insert: open + inner + close },
      selection: EditorSelection.single(
        range.from + open.length,
        range.from + open.length + inner.length,
      ),
    };
  }
  const next = state.doc.sliceString(pos, pos + 1);
  const previous = state.doc.sliceString(pos - 1, pos);
  const openers = new Set(pairs.keys());
  if (next !== "" && !/\s/.test(next) && !closers.has(next)) return null;
  if (
    !flags.autoPairAfterText &&
    previous !== "" &&
    !/\s/.test(previous) &&
    !openers.has(previous)
  )
    return null;
  return {
    changes: { from: pos, insert: pair.open + pair.close },
    selection: { anchor: pos + 1 },
  };
}

/** The input handler applying `pairInput` to typed text. */
export function autoPairs(flags: PairFlags): Extension {
  return EditorView.inputHandler.of((view, from, to, text) => {
    const { main } = view.state.selection;
    if (main.from !== from || main.to !== to || view.composing) return false;
    const spec = pairInput(view.state, text, flags);
    if (!spec) return false;
    view.dispatch(
      view.state.update(spec, {
        userEvent: "input.type",
        scrollIntoView: true,
      }),
    );
    return true;
  });
}
