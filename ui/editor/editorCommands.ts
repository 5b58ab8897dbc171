/** The named commands that menus, toolbars and shortcuts call on the active editor. */
import { redo, selectAll, undo } from "@codemirror/commands";
import type { StateCommand } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { runOnActiveEditor } from "./activeEditor";
import {
  blockquote,
  bulletList,
  clearFormat,
  decreaseHeading,
  increaseHeading,
  orderedList,
  setHeading,
  taskList,
  toggleWrap,
} from "./formatCommands";
import {
  chart,
  codeBlock,
  deleteSelection,
  footnote,
  frontMatter,
  horizontalRule,
  image,
  mathBlock,
  paragraphAfter,
  paragraphBefore,
  table,
  type ChartKind,
} from "./insertCommands";

type Command = StateCommand | ((view: EditorView) => boolean);

const simple = {
  bold: toggleWrap("**"),
  italic: toggleWrap("*"),
  underline: toggleWrap("__"),
  strike: toggleWrap("~~"),
  inlineCode: toggleWrap("`"),
  highlight: toggleWrap("=="),
  inlineMath: toggleWrap("$"),
  paragraph: setHeading(0),
  increaseHeading,
  decreaseHeading,
  blockquote,
  bulletList,
  taskList,
  orderedList,
  codeBlock,
  mathBlock,
  hr: horizontalRule,
  paragraphBefore,
  paragraphAfter,
  footnote,
  frontMatter,
  clearFormat,
  selectAll,
  undo,
  redo,
  deleteSelection,
} satisfies Record<string, Command>;

export type EditorCommandName = keyof typeof simple;

/** Runs a named command on the active editor; false without an editor or when it declined. */
export function runEditorCommand(name: EditorCommandName): boolean {
  return runOnActiveEditor(simple[name]);
}

export function runHeading(level: number): boolean {
  return runOnActiveEditor(setHeading(level));
}

export function runTable(rows = 3, columns = 2): boolean {
  return runOnActiveEditor(table(rows, columns));
}

export function runChart(kind: ChartKind): boolean {
  return runOnActiveEditor(chart(kind));
}

export function runImage(source: string, alt = ""): boolean {
  return runOnActiveEditor(image(source, alt));
}
