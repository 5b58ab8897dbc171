/**
 * Assembles the editor of a code tab: line numbers, folding, bracket
 * matching, completion, word wrap and the minimap, with the grammar of the
 * tab's language loaded into its own slot.
 */
import {
  acceptCompletion,
  autocompletion,
  closeBrackets,
  closeBracketsKeymap,
  completionKeymap,
} from "@codemirror/autocomplete";
import {
  defaultKeymap,
  history,
  historyKeymap,
  indentWithTab,
} from "@codemirror/commands";
import {
  bracketMatching,
  foldGutter,
  foldKeymap,
  indentOnInput,
  indentUnit,
} from "@codemirror/language";
import {
  Compartment,
  EditorState,
  Prec,
  Text,
  type Extension,
} from "@codemirror/state";
import {
  drawSelection,
  dropCursor,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import type { Settings } from "../settings/defaults";
import { toggleWrap } from "./codeCommands";
import { codeCompletionSource, wordIndex } from "./codeCompletion";
import { codeCopyTracker } from "./clipboard/lastCodeCopy";
import { loadCodeGrammar } from "./codeGrammar";
import { codeHighlighting } from "./codeHighlight";
import { codeMinimap } from "./codeMinimap";
import { codeTheme } from "./codeTheme";
import { codeWrapOn, subscribeCodeWrap } from "./codeWrap";
import { GOTO_LINE_EVENT } from "./GoToLineDialog";
import { lineEndings, textWithEndings } from "./lineEndings";
import { focusLine, selectedTextMarks } from "./selectionMarks";
import { editorStatsTracker } from "./editorStats";

export interface CodeEditorOptions {
  readonly tabId: string;
  readonly settings: Settings;
  /** Called on every change with a reader of the new text. */
  readonly onChange: (text: () => string, length: number) => void;
}

/** The slots a code editor reconfigures after it is created. */
export interface CodeSlots {
  readonly language: Compartment;
  readonly wrap: Compartment;
}

const wrapping = (on: boolean): Extension =>
  on ? EditorView.lineWrapping : [];

function codeKeys(autoBrackets: boolean) {
  return keymap.of([
    {
      key: "Mod-g",
      run: () => {
        window.dispatchEvent(new Event(GOTO_LINE_EVENT));
        return true;
      },
    },
    { key: "Alt-z", run: () => toggleWrap() },
    ...(autoBrackets ? closeBracketsKeymap : []),
    ...foldKeymap,
    ...defaultKeymap,
    ...historyKeymap,
    indentWithTab,
  ]);
}

export function codeEditorExtensions(
  options: CodeEditorOptions,
  slots: CodeSlots,
  loaded: string,
  lines: number,
): Extension[] {
  const { settings } = options;
  const indentation = Math.max(1, settings.indentation);
  return [
    history(),
    lineEndings(loaded),
    codeCopyTracker(),
    editorStatsTracker(options.tabId),
    selectedTextMarks(),
    focusLine(),
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightActiveLine(),
    foldGutter({
      markerDOM: (open) => {
        const marker = document.createElement("span");
        marker.className = "qy-fold-marker";
        marker.textContent = open ? "⌄" : "›";
        return marker;
      },
    }),
    drawSelection(),
    dropCursor(),
    bracketMatching(),
    Prec.highest(
      keymap.of([{ key: "Tab", run: acceptCompletion }, ...completionKeymap]),
    ),
    autocompletion({
      defaultKeymap: false,
      activateOnTyping: true,
      icons: true,
      maxRenderedOptions: 40,
      override: [codeCompletionSource],
    }),
    wordIndex,
    settings.autoBrackets ? closeBrackets() : [],
    indentOnInput(),
    indentUnit.of(" ".repeat(indentation)),
    EditorState.tabSize.of(indentation),
    slots.language.of([]),
    slots.wrap.of(wrapping(codeWrapOn())),
    codeMinimap(lines),
    codeHighlighting(),
    EditorView.editorAttributes.of({ class: "qy-raw qy-code" }),
    EditorView.contentAttributes.of({
      spellcheck: "false",
      autocorrect: "off",
      autocapitalize: "off",
    }),
    codeKeys(settings.autoBrackets),
    codeTheme,
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      const { state } = update;
      options.onChange(() => textWithEndings(state), state.doc.length);
    }),
  ];
}

export function createCodeSlots(): CodeSlots {
  return { language: new Compartment(), wrap: new Compartment() };
}

/** A state for `doc`; the texts it reports keep the line endings of `doc`. */
export function createCodeEditorState(
  doc: string,
  options: CodeEditorOptions,
  slots: CodeSlots,
): EditorState {
  const text = Text.of(doc.split(/\r\n?|\n/));
  return EditorState.create({
    doc: text,
    extensions: codeEditorExtensions(options, slots, doc, text.lines),
  });
}

/**
 * Loads the grammar of `lang` into the view's language slot; an unknown
 * language empties it, and a grammar that arrives after the view or its
 * slots are gone is dropped.
 */
export function loadCodeLanguage(
  view: EditorView,
  slots: CodeSlots,
  lang: string | undefined,
): void {
  const apply = (grammar: Extension) => {
    if (!view.dom.isConnected || slots.language.get(view.state) === undefined)
      return;
    view.dispatch({ effects: slots.language.reconfigure(grammar) });
  };
  loadCodeGrammar(lang ?? "").then(
    (grammar) => apply(grammar ?? []),
    (error: unknown) => {
      console.error("Could not load the code grammar", error);
      apply([]);
    },
  );
}

/** Keeps the view's wrap slot in step with the wrap flag; returns the unsubscribe. */
export function followCodeWrap(view: EditorView, slots: CodeSlots): () => void {
  return subscribeCodeWrap((on) =>
    view.dispatch({ effects: slots.wrap.reconfigure(wrapping(on)) }),
  );
}
