/**
 * `---` lines drawn as rules. A `---` the user is typing stays pending until
 * Enter or Space confirms it; moving away instead keeps it as literal text by
 * writing `\---`. Lines inside code, HTML blocks, math blocks and front matter
 * are never touched.
 */
import { syntaxTree } from "@codemirror/language";
import {
  EditorState,
  StateEffect,
  StateField,
  type Extension,
  type Line,
  type StateCommand,
  type Text,
  type Transaction,
  type TransactionSpec,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  keymap,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import type { SyntaxNode } from "@lezer/common";
import { frontMatterEnd } from "./frontMatter";
import { RuleWidget } from "./previewWidgets";

const RULE = /^---[ \t]*$/;
const LITERAL = /^\\---[ \t]*$/;
const SHELTERED = new Set([
  "FencedCode",
  "CodeBlock",
  "HTMLBlock",
  "CommentBlock",
]);
/** How far up a display-math opener is looked for; blocks are short. */
const MATH_LOOKBACK = 200;

const setPending = StateEffect.define<number | null>();

/** The start of the line the user is typing `---` on, or null. */
const pendingRule = StateField.define<number | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects)
      if (effect.is(setPending)) return effect.value;
    let next = value === null ? null : tr.changes.mapPos(value, -1);
    if (next !== null && !/^-+$/.test(tr.state.doc.lineAt(next).text))
      next = null;
    if (tr.docChanged && tr.isUserEvent("input.type")) {
      const head = tr.state.selection.main.head;
      const line = tr.state.doc.lineAt(head);
      if (
        line.text === "---" &&
        head === line.to &&
        ruleAllowed(tr.state, line)
      )
        next = line.from;
    }
    return next;
  },
});

function insideMath(doc: Text, line: Line): boolean {
  let opens = false;
  const first = Math.max(1, line.number - MATH_LOOKBACK);
  for (let n = first; n < line.number; n += 1) {
    const text = doc.line(n).text.trim();
    if (text === "$$") opens = !opens;
    else if (text.startsWith("$$") && !text.endsWith("$$")) opens = true;
    else if (opens && text.endsWith("$$")) opens = false;
  }
  return opens;
}

/** Whether a `---` on `line` may be drawn as a rule or have its backslash managed. */
export function ruleAllowed(
  state: EditorState,
  line: Line,
  frontMatter: number = frontMatterEnd(state.doc),
): boolean {
  if (line.to <= frontMatter) return false;
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(line.from, 1);
    node;
    node = node.parent
  )
    if (SHELTERED.has(node.name)) return false;
  return !insideMath(state.doc, line);
}

const rule = Decoration.replace({ widget: new RuleWidget() });
const hiddenBackslash = Decoration.replace({});

function ruleDecorations(view: EditorView): DecorationSet {
  const { state } = view;
  const pending = state.field(pendingRule);
  const frontMatter = frontMatterEnd(state.doc);
  const ranges = [];
  for (let pos = view.viewport.from; pos <= view.viewport.to;) {
    const line = state.doc.lineAt(pos);
    if (
      RULE.test(line.text) &&
      line.from !== pending &&
      ruleAllowed(state, line, frontMatter)
    )
      ranges.push(rule.range(line.from, line.to));
    else if (LITERAL.test(line.text) && ruleAllowed(state, line, frontMatter))
      ranges.push(hiddenBackslash.range(line.from, line.from + 1));
    pos = line.to + 1;
  }
  return Decoration.set(ranges);
}

/** Moving away from a pending `---` makes it literal; editing a `\---` so it no longer reads so drops the backslash. */
function literalFilter(
  tr: Transaction,
): Transaction | readonly (Transaction | TransactionSpec)[] {
  const start = tr.startState;
  const pending = start.field(pendingRule);
  if (pending !== null && tr.selection && !tr.docChanged) {
    const line = start.doc.lineAt(pending);
    const head = tr.selection.main.head;
    const away = head < line.from || head > line.to;
    if (away && RULE.test(line.text) && ruleAllowed(start, line))
      return [
        tr,
        {
          changes: { from: line.from, insert: "\\" },
          effects: setPending.of(null),
          sequential: true,
        },
      ];
  }
  if (tr.docChanged && tr.isUserEvent("input")) {
    const before = start.doc.lineAt(start.selection.main.head);
    if (LITERAL.test(before.text) && ruleAllowed(start, before)) {
      const from = tr.changes.mapPos(before.from, 1);
      const after = tr.state.doc.lineAt(from);
      if (after.text.startsWith("\\") && !LITERAL.test(after.text))
        return [
          tr,
          {
            changes: { from: after.from, to: after.from + 1 },
            sequential: true,
          },
        ];
    }
  }
  return tr;
}

/** Enter or Space at the end of a pending `---` confirms the rule. */
const confirmRule: StateCommand = ({ state, dispatch }) => {
  const pending = state.field(pendingRule);
  const head = state.selection.main.head;
  if (pending === null || !state.selection.main.empty) return false;
  const line = state.doc.lineAt(pending);
  if (head !== line.to || !RULE.test(line.text)) return false;
  const above =
    line.number > 1 ? state.doc.line(line.number - 1).text.trim() : "";
  const insert = `${above === "" ? "" : "\n"}---\n`;
  dispatch(
    state.update({
      changes: { from: line.from, to: line.to, insert },
      selection: { anchor: line.from + insert.length },
      effects: setPending.of(null),
      userEvent: "input",
      scrollIntoView: true,
    }),
  );
  return true;
};

/** Backspace after a rule makes it literal text; after a hidden backslash it joins the lines. */
const backspaceNearRule: StateCommand = ({ state, dispatch }) => {
  const range = state.selection.main;
  if (!range.empty) return false;
  const line = state.doc.lineAt(range.head);
  if (
    range.head === line.from + 1 &&
    LITERAL.test(line.text) &&
    line.number > 1 &&
    ruleAllowed(state, line)
  ) {
    dispatch(
      state.update({
        changes: { from: line.from - 1, to: line.from + 1 },
        userEvent: "delete.backward",
      }),
    );
    return true;
  }
  if (range.head !== line.from || line.number < 2) return false;
  const previous = state.doc.line(line.number - 1);
  if (!RULE.test(previous.text) || !ruleAllowed(state, previous)) return false;
  const removeEmpty =
    line.text === "" ? { from: previous.to, to: line.to } : null;
  const changes = [
    { from: previous.from, insert: "\\" },
    ...(removeEmpty ? [removeEmpty] : []),
  ];
  const set = state.changes(changes);
  dispatch(
    state.update({
      changes: set,
      selection: { anchor: set.mapPos(previous.to, 1) },
      userEvent: "delete.backward",
    }),
  );
  return true;
};

export const ruleKeys = [
  { key: "Enter", run: confirmRule },
  { key: "Space", run: confirmRule },
  { key: "Backspace", run: backspaceNearRule },
];

export function horizontalRules(): Extension {
  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = ruleDecorations(view);
      }
      update(update: ViewUpdate) {
        if (
          update.docChanged ||
          update.viewportChanged ||
          update.startState.field(pendingRule) !==
            update.state.field(pendingRule) ||
          syntaxTree(update.startState) !== syntaxTree(update.state)
        )
          this.decorations = ruleDecorations(update.view);
      }
    },
    { decorations: (value) => value.decorations },
  );
  return [
    pendingRule,
    EditorState.transactionFilter.of(literalFilter),
    plugin,
    EditorView.atomicRanges.of(
      (view) => view.plugin(plugin)?.decorations ?? Decoration.none,
    ),
  ];
}

/** The rule keys; they go in the highest-precedence keymap of rich editors. */
export function ruleKeymap(): Extension {
  return keymap.of(ruleKeys);
}
