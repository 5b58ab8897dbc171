/**
 * Spell checking of the editors shown in this window. A while after their
 * content changes or scrolls, the words of the visible lines are collected
 * (never from code, addresses, shown syntax marks or widgets), the words not
 * seen before are asked of the host in batches, and the misspelled ones are
 * underlined through the engine's custom highlights, so the editors' own
 * decorations stay untouched.
 */
import { syntaxTree } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { spellCellOf } from "../../editor/spelling/spellCells";
import { watchEditorContents } from "../../editor/spelling/spellingWatch";
import { pointInRun, runFrom, startsRun } from "../../editor/spelling/textRuns";
import {
  spellLanguage,
  wordKey,
  wordsIn,
} from "../../editor/spelling/spellWords";
import { spellCheck } from "../host/bridge";
import { useDocumentStore } from "../store";

export const SPELLING_HIGHLIGHT = "quillory-spelling";
const CHECK_DELAY_MS = 450;
const BATCH_WORDS = 2000;
const CODE_NODES =
  /^(InlineCode|FencedCode|CodeBlock|CodeText|CodeMark|URL|Autolink)$/;
/** Elements whose text is never a word to check. */
const SKIPPED = ".cm-md-mark, .cm-code-inline, code, pre, [spellcheck='false']";

export interface Occurrence {
  readonly word: string;
  readonly range: Range;
  /** The occurrence key that "Ignore" records. */
  readonly key: string;
}

/** Lower-cased word to misspelled or not, for the page's lifetime. */
const results = new Map<string, boolean>();
const ignoredWords = new Set<string>();
const ignoredOnce = new Map<string, { text: string; keys: Set<string> }>();

let installed = false;
let run = 0;
let timer: ReturnType<typeof setTimeout> | undefined;
let failureLogged = false;
let observer: MutationObserver | null = null;

function supported(): boolean {
  return typeof CSS !== "undefined" && "highlights" in CSS;
}

/** Logs the first failure of the host's checker; later ones would only repeat it. */
export function reportSpellFailure(error: unknown): void {
  if (failureLogged) return;
  failureLogged = true;
  console.error("Windows spell checking failed", error);
}

/** Checks again a while after the last call. */
export function scheduleSpellCheck(): void {
  if (!installed) return;
  clearTimeout(timer);
  timer = setTimeout(() => void checkNow(), CHECK_DELAY_MS);
}

/** Watches an editor's content for changes. */
function watchEditorContent(content: HTMLElement): void {
  observer?.observe(content, {
    childList: true,
    subtree: true,
    characterData: true,
  });
  scheduleSpellCheck();
}

function spellingOn(): boolean {
  return useDocumentStore.getState().settings.spellcheck;
}

function activeTab() {
  return useDocumentStore.getState().activeTab();
}

/** Whether the text node is one the checker reads. */
export function readable(node: Text, content: Element): boolean {
  const parent = node.parentElement;
  if (!parent || !content.contains(parent)) return false;
  const skipped = parent.closest(SKIPPED);
  if (skipped && skipped !== content && content.contains(skipped)) return false;
  const editable = parent.closest("[contenteditable]");
  return editable?.getAttribute("contenteditable") !== "false";
}

/** Whether the grammar puts the text node inside code or an address. */
export function inCode(view: EditorView, node: Text): boolean {
  let pos: number;
  try {
    pos = view.posAtDOM(node, 0);
  } catch {
    return false;
  }
  for (
    let at: ReturnType<ReturnType<typeof syntaxTree>["resolveInner"]> | null =
      syntaxTree(view.state).resolveInner(pos, 1);
    at;
    at = at.parent
  )
    if (CODE_NODES.test(at.name)) return true;
  return false;
}

/** Characters of the cell's shown text before `node`, syntax marks not counted. */
export function cellOffset(cellElement: Element, node: Text): number {
  const walker = document.createTreeWalker(cellElement, NodeFilter.SHOW_TEXT);
  let count = 0;
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    if (text === node) return count;
    if (!text.parentElement?.closest(".cm-md-mark"))
      count += (text as Text).data.length;
  }
  return count;
}

export function occurrenceKey(
  view: EditorView | null,
  node: Text,
  from: number,
  word: string,
): string {
  const cell = spellCellOf(node);
  if (cell) {
    const { widgetPos, row, column } = cell.cell;
    const before = cellOffset(cell.element, node) + from;
    return JSON.stringify(["table", widgetPos, row, column, before, word]);
  }
  let pos = -1;
  try {
    pos = view ? view.posAtDOM(node, from) : -1;
  } catch {
    pos = -1;
  }
  return JSON.stringify(["text", pos, word]);
}

function visible(element: Element, box: DOMRect): boolean {
  const rect = element.getBoundingClientRect();
  return rect.bottom >= box.top && rect.top <= box.bottom;
}

/** Every word occurrence on the visible lines of the shown editors. */
export function collectOccurrences(): Occurrence[] {
  const out: Occurrence[] = [];
  for (const content of document.querySelectorAll<HTMLElement>(
    ".qy-editor-host .cm-content",
  )) {
    content.setAttribute("spellcheck", "false");
    const view = EditorView.findFromDOM(content);
    if (view?.dom.classList.contains("qy-code")) continue;
    const box = (view?.scrollDOM ?? content).getBoundingClientRect();
    for (const block of content.children) {
      if (!visible(block, box)) continue;
      const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
      for (let next = walker.nextNode(); next; next = walker.nextNode()) {
        const node = next as Text;
        if (!startsRun(node)) continue;
        const run = runFrom(node);
        if (!/[\p{L}]/u.test(run.text) || !readable(node, content)) continue;
        if (view && !spellCellOf(node) && inCode(view, node)) continue;
        for (const { word, from, to } of wordsIn(run.text)) {
          const start = pointInRun(run, from, "start");
          const end = pointInRun(run, to, "end");
          const range = document.createRange();
          range.setStart(start.node, start.offset);
          range.setEnd(end.node, end.offset);
          const key = occurrenceKey(view, start.node, start.offset, word);
          out.push({ word, range, key });
        }
      }
    }
  }
  return out;
}

/** Whether the occurrence was ignored, once or by its word. */
export function isIgnored(word: string, key: string): boolean {
  if (ignoredWords.has(wordKey(word, spellLanguage()))) return true;
  const tab = activeTab();
  if (!tab) return false;
  const record = ignoredOnce.get(tab.id);
  if (!record) return false;
  if (record.text !== tab.content) {
    ignoredOnce.delete(tab.id);
    return false;
  }
  return record.keys.has(key);
}

async function checkNow(): Promise<void> {
  const mine = ++run;
  for (const content of document.querySelectorAll(".cm-content"))
    content.setAttribute("spellcheck", "false");
  if (!spellingOn()) {
    CSS.highlights.delete(SPELLING_HIGHLIGHT);
    return;
  }
  // Code is told apart by the grammar: wait until it has read what is shown.
  for (const content of document.querySelectorAll<HTMLElement>(".cm-content")) {
    const view = EditorView.findFromDOM(content);
    if (view && syntaxTree(view.state).length < view.viewport.to) {
      scheduleSpellCheck();
      return;
    }
  }
  const language = spellLanguage();
  const found = collectOccurrences().filter(
    (occurrence) => !isIgnored(occurrence.word, occurrence.key),
  );
  const unknown = new Map<string, string>();
  for (const { word } of found) {
    const key = wordKey(word, language);
    if (!results.has(key) && !unknown.has(key)) unknown.set(key, word);
  }
  const words = [...unknown.values()];
  for (let start = 0; start < words.length; start += BATCH_WORDS) {
    const batch = words.slice(start, start + BATCH_WORDS);
    try {
      const answers = await spellCheck(batch, language, false);
      for (const word of batch) results.set(wordKey(word, language), false);
      for (const answer of answers)
        results.set(wordKey(answer.word, language), answer.misspelled);
    } catch (error) {
      reportSpellFailure(error);
      return;
    }
  }
  if (mine !== run || !installed) return;
  const ranges = found
    .filter((o) => results.get(wordKey(o.word, language)) === true)
    .map((o) => o.range);
  CSS.highlights.set(SPELLING_HIGHLIGHT, new Highlight(...ranges));
}

/** Ignores one occurrence in the active tab until its text changes. */
export function ignoreOnce(key: string): void {
  const tab = activeTab();
  if (!tab) return;
  let record = ignoredOnce.get(tab.id);
  if (!record || record.text !== tab.content) {
    record = { text: tab.content, keys: new Set() };
    ignoredOnce.set(tab.id, record);
  }
  record.keys.add(key);
  scheduleSpellCheck();
}

export function ignoreAll(word: string): void {
  ignoredWords.add(wordKey(word, spellLanguage()));
  scheduleSpellCheck();
}

/** Remembers the host's verdict on a word (after adding it to the dictionary). */
export function rememberSpelling(word: string, misspelled: boolean): void {
  results.set(wordKey(word, spellLanguage()), misspelled);
  scheduleSpellCheck();
}

/** Starts the service for this window; returns the function that removes it. */
export function installSpelling(): () => void {
  if (!supported() || installed) return () => undefined;
  installed = true;
  observer = new MutationObserver(scheduleSpellCheck);
  watchEditorContents(watchEditorContent);
  const onScroll = (event: Event) => {
    if (event.target instanceof Element && event.target.closest(".cm-editor"))
      scheduleSpellCheck();
  };
  document.addEventListener("scroll", onScroll, true);
  const stop = useDocumentStore.subscribe((state, before) => {
    if (
      state.settings.spellcheck !== before.settings.spellcheck ||
      state.activeId !== before.activeId
    )
      scheduleSpellCheck();
  });
  scheduleSpellCheck();
  return () => {
    installed = false;
    run += 1;
    clearTimeout(timer);
    watchEditorContents(null);
    observer?.disconnect();
    observer = null;
    document.removeEventListener("scroll", onScroll, true);
    stop();
    CSS.highlights.delete(SPELLING_HIGHLIGHT);
  };
}
