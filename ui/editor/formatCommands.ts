/**
 * The formatting commands: toggle wraps, heading levels, line-prefix toggles
 * and clearing format. Each is a state command that answers whether it acted.
 */
import {
  EditorSelection,
  type ChangeSpec,
  type EditorState,
  type StateCommand,
} from "@codemirror/state";
import { syntaxTree } from "@codemirror/language";

const LIST_MARKER = /^\s*(?:[-*+]|\d+[.)])\s+/;

/** Whether an odd number of `mark` precede the caret on its line, i.e. a span is open. */
function insideOpenSpan(
  state: EditorState,
  pos: number,
  mark: string,
): boolean {
  const line = state.doc.lineAt(pos);
  let before = line.text.slice(0, pos - line.from).replace(LIST_MARKER, "");
  if (mark.length === 1) before = before.split(mark + mark).join("");
  const count = before.split(mark).length - 1;
  return count % 2 === 1;
}

function runLength(text: string, char: string): number {
  let n = 0;
  while (n < 3 && text[n] === char) n += 1;
  return n;
}

/** For asterisk marks the runs on both sides must close this mark, not a different one. */
function asteriskRunsAgree(
  state: EditorState,
  from: number,
  to: number,
  mark: string,
): boolean {
  if (!mark.startsWith("*")) return true;
  const left = [...state.doc.sliceString(Math.max(0, from - 3), from)]
    .reverse()
    .join("");
  const right = state.doc.sliceString(to, to + 3);
  const m = Math.min(runLength(left, "*"), runLength(right, "*"));
  return mark.length === 1 ? m === 1 || m === 3 : m >= 2;
}

/** Toggles `mark` around the main selection, keeping the inner text selected. */
export function toggleWrap(mark: string): StateCommand {
  return ({ state, dispatch }) => {
    const { from, to, empty } = state.selection.main;
    const size = mark.length;
    const doc = state.doc;
    if (
      empty &&
      doc.sliceString(to, to + size) === mark &&
      insideOpenSpan(state, to, mark)
    ) {
      dispatch(
        state.update({ selection: { anchor: to + size }, userEvent: "select" }),
      );
      return true;
    }
    const before = doc.sliceString(Math.max(0, from - size), from);
    const after = doc.sliceString(to, to + size);
    let changes: ChangeSpec[];
    let selection: EditorSelection;
    if (
      before === mark &&
      after === mark &&
      asteriskRunsAgree(state, from, to, mark)
    ) {
      changes = [
        { from: from - size, to: from },
        { from: to, to: to + size },
      ];
      selection = EditorSelection.single(from - size, to - size);
    } else {
      const selected = doc.sliceString(from, to);
      if (
        selected.length >= 2 * size &&
        selected.startsWith(mark) &&
        selected.endsWith(mark)
      ) {
        changes = [
          { from, to: from + size },
          { from: to - size, to },
        ];
        selection = EditorSelection.single(from, to - 2 * size);
      } else {
        changes = [
          { from, insert: mark },
          { from: to, insert: mark },
        ];
        selection = EditorSelection.single(from + size, to + size);
      }
    }
    dispatch(
      state.update({
        changes,
        selection,
        userEvent: "input",
        scrollIntoView: true,
      }),
    );
    return true;
  };
}

function selectedLines(state: EditorState) {
  const { from, to } = state.selection.main;
  const first = state.doc.lineAt(from).number;
  const last = state.doc.lineAt(to).number;
  const lines = [];
  for (let n = first; n <= last; n += 1) lines.push(state.doc.line(n));
  return lines;
}

const HEADING_MARK = /^#{1,6}\s+/;

/** The ATX heading level written at the start of `text`, 0 for none. */
export function headingLevelOf(text: string): number {
  const match = /^(#{1,6})\s/.exec(text);
  return match?.[1]?.length ?? 0;
}

function dispatchMapped(
  state: EditorState,
  dispatch: Parameters<StateCommand>[0]["dispatch"],
  changes: ChangeSpec[],
) {
  const set = state.changes(changes);
  dispatch(
    state.update({
      changes: set,
      selection: state.selection.map(set, 1),
      userEvent: "input",
      scrollIntoView: true,
    }),
  );
}

/** Sets heading level `level` (0 removes the marks) on every selected line. */
export function setHeading(level: number): StateCommand {
  return ({ state, dispatch }) => {
    const changes = selectedLines(state).map((line) => {
      const mark = HEADING_MARK.exec(line.text)?.[0] ?? "";
      return {
        from: line.from,
        to: line.from + mark.length,
        insert: level > 0 ? "#".repeat(level) + " " : "",
      };
    });
    dispatchMapped(state, dispatch, changes);
    return true;
  };
}

function shiftHeading(next: (level: number) => number): StateCommand {
  return (target) => {
    const { state } = target;
    const level = headingLevelOf(
      state.doc.lineAt(state.selection.main.from).text,
    );
    return setHeading(next(level))(target);
  };
}

export const increaseHeading = shiftHeading((level) =>
  level === 0 ? 6 : Math.max(1, level - 1),
);
export const decreaseHeading = shiftHeading((level) =>
  level === 0 || level === 6 ? 0 : level + 1,
);

/** Toggles a line prefix on every selected line; `prefix` gets the line's number within the selection. */
export function toggleLinePrefix(
  prefix: string | ((n: number) => string),
): StateCommand {
  return ({ state, dispatch }) => {
    const changes = selectedLines(state).map((line, index) => {
      const text = typeof prefix === "string" ? prefix : prefix(index + 1);
      return line.text.startsWith(text)
        ? { from: line.from, to: line.from + text.length }
        : { from: line.from, insert: text };
    });
    dispatchMapped(state, dispatch, changes);
    return true;
  };
}

export const blockquote = toggleLinePrefix("> ");
export const bulletList = toggleLinePrefix("* ");
export const taskList = toggleLinePrefix("- [ ] ");
export const orderedList = toggleLinePrefix((n) => `${n}. `);

const CLEARED_NODES = new Set([
  "Emphasis",
  "StrongEmphasis",
  "Strikethrough",
  "InlineCode",
]);
const CLEARED_MARKS = new Set([
  "EmphasisMark",
  "StrikethroughMark",
  "CodeMark",
]);

/**
 * Removes the marks of the real emphasis, strong, strikethrough and inline
 * code nodes and the `<u>` pairs inside the selection, as the syntax tree sees
 * them, so escaped marks and snake_case words stay as written.
 */
export const clearFormat: StateCommand = ({ state, dispatch }) => {
  const { from, to, empty } = state.selection.main;
  if (empty) return false;
  const removed: { from: number; to: number }[] = [];
  // An open `<u>` tag waits for the next `</u>`; tags in code or escaped are no tags.
  let openTag: { from: number; to: number } | null = null;
  syntaxTree(state).iterate({
    from,
    to,
    enter(node) {
      if (node.name === "HTMLTag" && node.from >= from && node.to <= to) {
        const tag = state.doc.sliceString(node.from, node.to).toLowerCase();
        if (tag === "<u>") openTag = { from: node.from, to: node.to };
        else if (tag === "</u>" && openTag) {
          removed.push(openTag, { from: node.from, to: node.to });
          openTag = null;
        }
        return;
      }
      if (!CLEARED_MARKS.has(node.name)) return;
      const parent = node.node.parent;
      if (!parent || !CLEARED_NODES.has(parent.name)) return;
      if (parent.from < from || parent.to > to) return;
      removed.push({ from: node.from, to: node.to });
    },
  });
  if (removed.length === 0) return false;
  const changes = state.changes(removed);
  dispatch(
    state.update({
      changes,
      selection: EditorSelection.single(
        changes.mapPos(from, 1),
        changes.mapPos(to, -1),
      ),
      userEvent: "delete",
    }),
  );
  return true;
};
