import { markdown } from "@codemirror/lang-markdown";
import { EditorView } from "@codemirror/view";
import {
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
} from "vitest";
import { spellingWatch } from "../../editor/spelling/spellingWatch";
import { createTab } from "../documents/tabRecord";
import type { SpellResult } from "../host/bridge";
import { useDocumentStore } from "../store";

// The host's checker: every word in `misspelled` is wrong; answers wait until released when `held`.
const host = vi.hoisted(() => ({
  misspelled: new Set<string>(),
  calls: [] as { words: string[]; language: string; suggestions: boolean }[],
  held: false,
  waiting: [] as (() => void)[],
  failing: false,
}));

vi.mock("../host/bridge", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  spellCheck: (words: string[], language: string, suggestions: boolean) => {
    host.calls.push({ words, language, suggestions });
    if (host.failing)
      return Promise.reject(new Error("spell checker factory not registered"));
    const answer = (): SpellResult[] =>
      words.map((word) => ({
        word,
        misspelled: host.misspelled.has(word.toLowerCase()),
        suggestions: suggestions ? ["world"] : [],
      }));
    if (!host.held) return Promise.resolve(answer());
    return new Promise((resolve) => host.waiting.push(() => resolve(answer())));
  },
}));

const { installSpelling, collectOccurrences, SPELLING_HIGHLIGHT } =
  await import("./spellService");
const { checkWord, spellMenuItems } = await import("./spellMenu");
type WordHit = import("./spellMenu").WordHit;

/** The engine's custom highlight registry, which the test environment lacks. */
class Highlight extends Set<Range> {
  constructor(...ranges: Range[]) {
    super(ranges);
  }
}

let view: EditorView;
let views: EditorView[] = [];
let uninstall: () => void;

/** One more editor in the window, wrapped so all of its (short) text is on screen. */
function showEditor(doc: string): EditorView {
  const parent = document.createElement("div");
  parent.className = "qy-editor-host";
  document.body.append(parent);
  const shown = new EditorView({
    doc,
    parent,
    extensions: [markdown(), EditorView.lineWrapping, spellingWatch()],
  });
  views.push(shown);
  return shown;
}

/** An editor showing `doc` in the active tab. */
function openNote(doc: string) {
  const tab = createTab({ format: "md", content: doc });
  useDocumentStore.setState({ tabs: [tab], activeId: tab.id });
  useDocumentStore.getState().setSettings({ spellcheck: true });
  view = showEditor(doc);
}

/** Edits the note as typing would: the editor and the tab's text both change. */
function edit(from: number, insert: string) {
  view.dispatch({ changes: { from, insert } });
  const tab = useDocumentStore.getState().activeTab()!;
  useDocumentStore.setState({
    tabs: [{ ...tab, content: view.state.doc.toString() }],
  });
}

/** Lets the debounced check run and every host answer come back. */
async function checked() {
  for (let i = 0; i < 3; i++) {
    await vi.advanceTimersByTimeAsync(500);
    for (const release of host.waiting.splice(0)) release();
  }
}

/** The underlined words with their document positions. */
function underlined(): [string, number][] {
  const highlight = CSS.highlights.get(SPELLING_HIGHLIGHT) as
    Set<Range> | undefined;
  return [...(highlight ?? [])]
    .map((r): [string, number] => [
      r.toString(),
      view.posAtDOM(r.startContainer, r.startOffset),
    ])
    .sort((a, b) => a[1] - b[1]);
}

/** The right-click menu's hit for the word starting at `pos`. */
function hitAt(pos: number): WordHit {
  const found = collectOccurrences().find(
    (o) => view.posAtDOM(o.range.startContainer, o.range.startOffset) === pos,
  )!;
  return { ...found, view, from: pos, cell: null };
}

const misspelledStatus = {
  kind: "checked",
  misspelled: true,
  suggestions: ["world"],
} as const;

function item(
  hit: WordHit | null,
  status: Parameters<typeof spellMenuItems>[1],
  label: string,
) {
  return spellMenuItems(hit, status).find(
    (entry) => "label" in entry && entry.label === label,
  ) as { label: string; disabled?: boolean; action?: () => void } | undefined;
}

describe("spell checking", () => {
  beforeAll(() => {
    vi.stubGlobal("CSS", { highlights: new Map() });
    vi.stubGlobal("Highlight", Highlight);
  });

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    host.misspelled = new Set(["wrld", "helo"]);
    host.calls.length = 0;
    host.held = false;
    host.failing = false;
    uninstall = installSpelling();
  });

  afterEach(() => {
    uninstall();
    for (const shown of views.splice(0)) shown.destroy();
    document.body.replaceChildren();
    vi.useRealTimers();
  });

  it("Ignore hides only that occurrence until the note changes; Ignore all hides the word in any case for good", async () => {
    openNote("wrld and wrld, Helo\n\nhelo");
    await checked();
    expect(underlined()).toEqual([
      ["wrld", 0],
      ["wrld", 9],
      ["Helo", 15],
      ["helo", 21],
    ]);

    item(hitAt(0), misspelledStatus, "Ignore wrld")!.action!();
    await checked();
    expect(underlined()).toEqual([
      ["wrld", 9],
      ["Helo", 15],
      ["helo", 21],
    ]);

    item(hitAt(21), misspelledStatus, "Ignore all")!.action!();
    await checked();
    expect(underlined()).toEqual([["wrld", 9]]);

    // An edit ends the single ignore; the ignored word stays hidden everywhere.
    edit(view.state.doc.length, " HELO");
    await checked();
    expect(underlined()).toEqual([
      ["wrld", 0],
      ["wrld", 9],
    ]);
  });

  it("Ignore, Ignore all and Add to dictionary are offered for misspelled words only", () => {
    openNote("wrld");
    const hit = hitAt(0);
    const cases: [Parameters<typeof spellMenuItems>[1], boolean][] = [
      [misspelledStatus, true],
      [{ kind: "checked", misspelled: false, suggestions: [] }, false],
      [{ kind: "checking" }, false],
      [{ kind: "failed" }, false],
      [{ kind: "off" }, false],
    ];
    for (const [status, offered] of cases)
      for (const label of ["Ignore wrld", "Ignore all", "Add to dictionary"])
        expect(
          !item(hit, status, label)!.disabled,
          `${status.kind} ${label}`,
        ).toBe(offered);
  });

  it("a failing host shows Spell check unavailable, logs once and keeps the underline", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    openNote("wrld here");
    await checked();
    expect(underlined()).toEqual([["wrld", 0]]);

    host.failing = true;
    const status = await checkWord("wrld");
    expect(status).toEqual({ kind: "failed" });
    const first = spellMenuItems(hitAt(0), status)[0]!;
    expect(first).toMatchObject({
      label: "Spell check unavailable",
      disabled: true,
    });

    edit(view.state.doc.length, "\n\nspeling");
    await checked();
    await checkWord("speling");
    expect(underlined()).toEqual([["wrld", 0]]);
    expect(log.mock.calls.map(([message]) => message)).toEqual([
      "Windows spell checking failed",
    ]);
  });

  it("asks the host about each new word once, in batches of at most 2000 sent one after another", async () => {
    const words = Array.from(
      { length: 4500 },
      (_, i) =>
        "w" +
        i
          .toString(26)
          .replace(/./g, (d) => String.fromCharCode(97 + parseInt(d, 26))),
    );
    host.held = true;
    // Three editors of the window; words differing only in case are one word to the checker.
    openNote(words.slice(0, 1500).join(" "));
    showEditor(words.slice(1500, 3000).join(" "));
    showEditor(`${words.slice(3000).join(" ")} ${words[0]!.toUpperCase()}`);
    await vi.advanceTimersByTimeAsync(500);
    expect(host.calls).toHaveLength(1);
    await checked();

    expect(host.calls.map((call) => call.words.length)).toEqual([
      2000, 2000, 500,
    ]);
    expect(host.calls.every((call) => !call.suggestions)).toBe(true);
    // Long paragraphs are drawn as several text nodes: words cut by them are still asked whole.
    expect(new Set(host.calls.flatMap((call) => call.words))).toEqual(
      new Set(words),
    );

    // Everything is known now: checking again asks nothing.
    edit(0, `${words[1]} `);
    await checked();
    expect(host.calls).toHaveLength(3);
  });
});
