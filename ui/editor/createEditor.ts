/** Assembles the editor of a Markdown or text tab from its extensions, in precedence order. */
import {
  defaultKeymap,
  history,
  historyKeymap,
  indentWithTab,
} from "@codemirror/commands";
import { indentUnit } from "@codemirror/language";
import { markdownKeymap } from "@codemirror/lang-markdown";
import { EditorState, Prec, type Extension } from "@codemirror/state";
import {
  drawSelection,
  dropCursor,
  EditorView,
  keymap,
} from "@codemirror/view";
import type { Settings } from "../settings/defaults";
import { autoPairs } from "./autoPairs";
import { codeHighlighting } from "./codeHighlight";
import { editorTheme, firstLineScroll } from "./editorTheme";
import { fenceCompletion } from "./fenceCompletion";
import { formattingKeys, type ImagePicker } from "./formattingKeys";
import { horizontalRules, ruleKeys } from "./horizontalRules";
import { lineEndings, textWithEndings } from "./lineEndings";
import { livePreview } from "./livePreview";
import { imageEditing } from "./images/imageEditing";
import { markdownSupport } from "./markdownLanguage";
import { mathRibbonTracker } from "./mathRibbonTarget";
import { mathSpanIndex } from "./mathSpans";
import { pageView } from "./pageView/pageView";
import { overflowFades } from "./overflowFades";
import { previewClicks, type LinkOpeners } from "./previewClicks";
import { focusLine, selectedTextMarks } from "./selectionMarks";
import { editorStatsTracker } from "./editorStats";
import { tabEditorRegistry } from "./tabEditors";
import { switchablePreview } from "./previewGuard";
import { spellingWatch } from "./spelling/spellingWatch";
import { tableWidgets } from "./tables/tableExtension";
import { wikilinkPicker } from "./wikilinks/wikilinkPicker";
import { wikilinkWidgets } from "./wikilinks/wikilinkWidgets";
import { blockArrowKeys, plainTypingKeys, typingKeys } from "./typingKeys";
import { slashMenu } from "./insert/slashMenu";
import { blockMarker } from "./insert/blockMarker";
import { clipboardKeys } from "./clipboard/clipboardCommands";
import { pasteRules } from "./clipboard/pasteHandler";

export interface EditorOptions {
  readonly tabId: string;
  /** Raw mode: text tabs and source mode; no preview, code font. */
  readonly raw: boolean;
  /** Text tabs: typing never turns plain text into Markdown. */
  readonly markdown: boolean;
  readonly settings: Settings;
  /**
   * Called on every document change with a reader of the new whole text, so
   * that the copy is made only when someone needs it.
   */
  readonly onChange: (text: () => string, length: number) => void;
  readonly openers: LinkOpeners;
  readonly pickImage: ImagePicker;
}

/** The extensions of an editor state for `options`; `loaded` is the text whose line endings it keeps. */
export function editorExtensions(
  options: EditorOptions,
  loaded = "",
): Extension[] {
  const { settings, raw } = options;
  return [
    history(),
    lineEndings(loaded),
    EditorState.allowMultipleSelections.of(true),
    EditorView.clickAddsSelectionRange.of((event) => event.altKey),
    editorStatsTracker(options.tabId),
    tabEditorRegistry(options.tabId),
    focusLine(),
    drawSelection(),
    selectedTextMarks(),
    dropCursor(),
    EditorView.lineWrapping,
    markdownSupport(),
    options.markdown ? [mathSpanIndex, mathRibbonTracker()] : [],
    codeHighlighting(),
    options.markdown ? fenceCompletion() : [],
    options.markdown ? slashMenu() : [],
    options.markdown && !raw ? blockMarker() : [],
    options.markdown ? pasteRules() : [],
    raw
      ? EditorView.editorAttributes.of({ class: "qy-raw" })
      : switchablePreview([
          horizontalRules(),
          livePreview(),
          tableWidgets(),
          wikilinkWidgets(options.openers.docPath),
          wikilinkPicker(options.openers.docPath),
        ]),
    // Text tabs keep plain Enter: no list, quote or fence continuation.
    Prec.highest(
      keymap.of([
        ...(raw ? [] : ruleKeys),
        ...(options.markdown ? typingKeys : plainTypingKeys),
      ]),
    ),
    keymap.of(blockArrowKeys),
    autoPairs({
      autoQuotes: settings.autoQuotes,
      autoBrackets: settings.autoBrackets,
      autoMarkdown: settings.autoMarkdown,
      autoPairAfterText: settings.autoPairAfterText,
      markdown: options.markdown,
    }),
    indentUnit.of(" ".repeat(Math.max(1, settings.indentation))),
    Prec.high(
      keymap.of([
        ...formattingKeys(options.pickImage),
        ...clipboardKeys,
        ...(options.markdown ? markdownKeymap : []),
      ]),
    ),
    keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
    editorTheme,
    firstLineScroll,
    overflowFades(),
    EditorView.contentAttributes.of({
      // Spelling is underlined by the window's own checker, never the engine's.
      spellcheck: "false",
      // The scrollbars look for scrolling elements; the lines never scroll.
      "data-osb": "off",
    }),
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      const { state } = update;
      options.onChange(() => textWithEndings(state), state.doc.length);
    }),
    previewClicks(options.openers),
    spellingWatch(),
    raw
      ? []
      : imageEditing({
          tabId: options.tabId,
          docPath: options.openers.docPath,
        }),
    pageView(settings.pageView),
  ];
}

/**
 * A state for `doc`. The editor works with "\n" line breaks; every text it
 * reports has the line endings of `doc` (see lineEndings).
 */
export function createEditorState(
  doc: string,
  options: EditorOptions,
): EditorState {
  return EditorState.create({
    doc,
    extensions: editorExtensions(options, doc),
  });
}
