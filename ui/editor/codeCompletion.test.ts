import { CompletionContext } from "@codemirror/autocomplete";
import { toggleComment } from "@codemirror/commands";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import {
  codeCompletionSource,
  countWords,
  fileWordOptions,
  languageOptions,
  wordIndex,
} from "./codeCompletion";
import { trailingWhitespaceTrim } from "./codeCommands";
import { loadCodeGrammar } from "./codeGrammar";
import { CODE_LANGUAGES } from "./codeLanguages";
import { run } from "./testState";

const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((view) => view.destroy()));

async function codeView(doc: string, lang: string): Promise<EditorView> {
  const grammar = await loadCodeGrammar(lang);
  const view = new EditorView({
    state: EditorState.create({
      doc,
      selection: { anchor: doc.length },
      extensions: [grammar ?? [], wordIndex],
    }),
  });
  views.push(view);
  return view;
}

function counted(text: string): Map<string, number> {
  const counts = new Map<string, number>();
  countWords(counts, text, 1);
  return counts;
}

describe("the words of a code file", () => {
  it("counts identifiers of three or more characters", () => {
    expect([...counted("a ab abc $ok _x1 9abc abc.d_e").entries()]).toEqual([
      ["abc", 3],
      ["$ok", 1],
      ["_x1", 1],
      ["d_e", 1],
    ]);
  });

  it("stays equal to a fresh count through edits on and across lines", async () => {
    const view = await codeView("alpha beta\ngamma\ndelta delta\n", "python");
    const edits = [
      { from: 0, to: 5, insert: "omega" },
      { from: 11, to: 17, insert: "one\ntwo three\n" },
      { from: 0, to: 0, insert: "zeta\n" },
      { from: 3, to: 20 },
    ];
    for (const change of edits) {
      view.dispatch({ changes: change });
      expect(view.plugin(wordIndex)?.index.counts).toEqual(
        counted(view.state.doc.toString()),
      );
    }
  });

  it("ranks the file's words below the language's own and skips a word typed once", () => {
    const own = languageOptions("python");
    const words = fileWordOptions(
      counted("print Widget value value valu"),
      own,
      "valu",
    );
    expect(words.map((option) => [option.label, option.type])).toEqual([
      ["Widget", "class"],
      ["value", "variable"],
    ]);
    expect(words.every((option) => option.boost === -1)).toBe(true);
  });

  it("offers snippets, keywords and the file's words in a Python file", async () => {
    const view = await codeView("total = 1\ndef run():\n    tot", "python");
    const result = codeCompletionSource(
      new CompletionContext(view.state, view.state.doc.length, false, view),
    );
    const labels = result?.options.map((option) => option.label) ?? [];
    expect(labels).toEqual(
      expect.arrayContaining(["ifmain", "def", "elif", "print", "total"]),
    );
    expect(labels.slice(0, 4)).toEqual(["def", "for", "ifmain", "class"]);
    expect(labels.indexOf("print")).toBeLessThan(labels.indexOf("total"));
    expect(result?.from).toBe(view.state.doc.length - 3);
  });
});

describe("code commands", () => {
  it.each(
    CODE_LANGUAGES.map((language) => [language.id, language.lineComment]),
  )("comments a %s line with %s", async (lang, token) => {
    const view = await codeView("value", lang);
    const next = run(view.state, toggleComment);
    expect(next.doc.toString()).toBe(`${token} value`);
  });

  it("trims trailing spaces and tabs in one transaction", () => {
    const state = EditorState.create({ doc: "a  \n\tb\t\n c \t \nd" });
    const spec = trailingWhitespaceTrim(state);
    expect(spec).not.toBeNull();
    const tr = state.update(spec!);
    expect(tr.newDoc.toString()).toBe("a\n\tb\n c\nd");
    expect(tr.isUserEvent("input.trim")).toBe(true);
    expect(trailingWhitespaceTrim(tr.state)).toBeNull();
  });
});
