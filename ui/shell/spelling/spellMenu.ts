/**
 * The Spellcheck submenu of the editor's right-click menu: the word under
 * the pointer, its suggestions, Ignore, Ignore all, Add to dictionary and
 * the on/off switch.
 */
import { EditorView } from "@codemirror/view";
import type { MenuItem } from "../../controls/menuItems";
import { spellCellOf, type SpellCell } from "../../editor/spelling/spellCells";
import { spellLanguage, wordAround } from "../../editor/spelling/spellWords";
import { pointInRun, runAround } from "../../editor/spelling/textRuns";
import { spellAdd, spellCheck } from "../host/bridge";
import { useDocumentStore } from "../store";
import {
  cellOffset,
  ignoreAll,
  ignoreOnce,
  inCode,
  isIgnored,
  occurrenceKey,
  readable,
  rememberSpelling,
  reportSpellFailure,
  scheduleSpellCheck,
} from "./spellService";

export interface WordHit {
  readonly word: string;
  readonly range: Range;
  readonly key: string;
  readonly view: EditorView | null;
  /** The word's document positions, when it is in the editor's own text. */
  readonly from: number | null;
  readonly cell: { readonly cell: SpellCell; readonly offset: number } | null;
}

export type SpellStatus =
  | { readonly kind: "off" }
  | { readonly kind: "checking" }
  | { readonly kind: "failed" }
  | {
      readonly kind: "checked";
      readonly misspelled: boolean;
      readonly suggestions: readonly string[];
    };

function caretAt(x: number, y: number): { node: Node; offset: number } | null {
  const doc = document as Document & {
    caretPositionFromPoint?: (
      x: number,
      y: number,
    ) => { offsetNode: Node; offset: number } | null;
  };
  const position = doc.caretPositionFromPoint?.(x, y);
  if (position) return { node: position.offsetNode, offset: position.offset };
  const range = document.caretRangeFromPoint?.(x, y);
  return range
    ? { node: range.startContainer, offset: range.startOffset }
    : null;
}

/** The checked word under a point of an editor, unless it is ignored. */
export function wordAtPoint(x: number, y: number): WordHit | null {
  const caret = caretAt(x, y);
  if (!caret || !(caret.node instanceof Text)) return null;
  const node = caret.node;
  const content = node.parentElement?.closest<HTMLElement>(
    ".qy-editor-host .cm-content",
  );
  if (!content || !readable(node, content)) return null;
  const view = EditorView.findFromDOM(content);
  if (view?.dom.classList.contains("qy-code")) return null;
  const cellHit = spellCellOf(node);
  if (view && !cellHit && inCode(view, node)) return null;
  const { run, offset } = runAround(node, caret.offset);
  const found = wordAround(run.text, offset);
  if (!found) return null;
  const start = pointInRun(run, found.from, "start");
  const end = pointInRun(run, found.to, "end");
  const key = occurrenceKey(view, start.node, start.offset, found.word);
  if (isIgnored(found.word, key)) return null;
  const range = document.createRange();
  range.setStart(start.node, start.offset);
  range.setEnd(end.node, end.offset);
  let from: number | null = null;
  if (view && !cellHit) {
    try {
      from = view.posAtDOM(start.node, start.offset);
    } catch {
      from = null;
    }
  }
  return {
    word: found.word,
    range,
    key,
    view,
    from,
    cell: cellHit
      ? {
          cell: cellHit.cell,
          offset: cellOffset(cellHit.element, start.node) + start.offset,
        }
      : null,
  };
}

/** What the host says about the word, with suggestions. */
export async function checkWord(word: string): Promise<SpellStatus> {
  try {
    const [result] = await spellCheck([word], spellLanguage(), true);
    return {
      kind: "checked",
      misspelled: result?.misspelled ?? false,
      suggestions: result?.suggestions ?? [],
    };
  } catch (error) {
    reportSpellFailure(error);
    return { kind: "failed" };
  }
}

/** Replaces the word by a suggestion, wherever it still stands. */
export function chooseSuggestion(hit: WordHit, suggestion: string): void {
  const { view, from, word, range } = hit;
  if (hit.cell) hit.cell.cell.replace(hit.cell.offset, word, suggestion);
  else if (
    view &&
    from !== null &&
    view.state.sliceDoc(from, from + word.length) === word
  ) {
    view.dispatch({
      changes: { from, to: from + word.length, insert: suggestion },
      selection: { anchor: from + suggestion.length },
      userEvent: "input",
    });
    view.focus();
  } else if (range.startContainer.isConnected && range.toString() === word) {
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
    document.execCommand("insertText", false, suggestion);
  }
  scheduleSpellCheck();
}

export function toggleSpelling(): void {
  const store = useDocumentStore.getState();
  store.setSettings({ spellcheck: !store.settings.spellcheck });
  scheduleSpellCheck();
}

async function addToDictionary(word: string): Promise<void> {
  try {
    await spellAdd(word, spellLanguage());
    rememberSpelling(word, false);
  } catch (error) {
    console.error("Adding to the dictionary failed", error);
  }
}

/** The submenu's items for the word under the pointer (or none) and what is known of it. */
export function spellMenuItems(
  hit: WordHit | null,
  status: SpellStatus,
): MenuItem[] {
  const on = status.kind !== "off";
  const misspelled =
    hit !== null && status.kind === "checked" && status.misspelled;
  const first: MenuItem[] =
    status.kind === "off"
      ? [{ label: "Spell check is off", disabled: true }]
      : status.kind === "failed"
        ? [{ label: "Spell check unavailable", disabled: true }]
        : status.kind === "checking"
          ? [{ label: "Checking spelling…", disabled: true }]
          : misspelled && hit && status.suggestions.length > 0
            ? status.suggestions.map((suggestion) => ({
                label: suggestion,
                action: () => chooseSuggestion(hit, suggestion),
              }))
            : [{ label: "No suggestions", disabled: true }];
  const word = hit?.word;
  return [
    ...first,
    { sep: true },
    {
      label: word ? `Ignore ${word}` : "Ignore",
      disabled: !misspelled,
      action: () => hit && ignoreOnce(hit.key),
    },
    {
      label: "Ignore all",
      disabled: !misspelled,
      action: () => hit && ignoreAll(hit.word),
    },
    {
      label: "Add to dictionary",
      disabled: !misspelled,
      action: () => void (hit && addToDictionary(hit.word)),
    },
    { sep: true },
    {
      label: on ? "Turn off spell check" : "Turn on spell check",
      shortcut: "Alt+F7",
      action: toggleSpelling,
    },
  ];
}
