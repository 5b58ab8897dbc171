/**
 * The live preview against Markdown as people write it: every construct with
 * white space and line breaks in every gap, alone, in running text, in a list
 * and in a quote, with the caret swept through it in a real view. Nothing may
 * fail (thrown, or logged by a guard) and the text must stay as it was.
 */
import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../settings/defaults";
import { editorExtensions } from "./createEditor";
import { guardedDispatch } from "./previewGuard";

/** Each construct split where a writer may put white space or a line break. */
const CONSTRUCTS: Record<string, readonly string[]> = {
  link: ["[", "link", "](", "https://a.com", ")"],
  "empty-text link": ["[", "](", "https://b.com", ")"],
  "empty-target link": ["[", "x", "](", ")"],
  "note link": ["[", "n", "](", "sub/a.mdown", ")"],
  image: ["![", "alt", "](", "pic.png", ")"],
  emphasis: ["*", "it", "*"],
  strong: ["**", "bold", "**"],
  underline: ["_", "u", "_"],
  "underline tag": ["<u>", "u", "</u>"],
  strike: ["~~", "s", "~~"],
  "inline code": ["`", "c", "`"],
  bullet: ["*", " ", "item"],
  task: ["-", " ", "[x]", " ", "done"],
  quote: [">", " ", ">", " ", "deep"],
  fence: ["```", "js", "\n", "code", "\n", "```"],
  math: ["$", "x^2", "$"],
  footnote: ["[^1]", " ", "x"],
};
const GAPS = ["", " ", "\n", "\n\n", "\t"];
const CONTEXTS = [
  (f: string) => f,
  (f: string) => `a ${f} b`,
  (f: string) => `- ${f}`,
  (f: string) => `> ${f}\n> end`,
  (f: string) => ` \t${f} \n`,
];

/** A construct with `gap` in gap `at` only, and with `gap` in every gap. */
function fragments(parts: readonly string[]): string[] {
  const out = new Set<string>();
  for (const gap of GAPS) {
    out.add(parts.join(gap));
    for (let at = 1; at < parts.length; at += 1)
      out.add(parts.slice(0, at).join("") + gap + parts.slice(at).join(""));
  }
  return [...out];
}

const options = {
  tabId: "sweep",
  raw: false,
  markdown: true,
  settings: DEFAULT_SETTINGS,
  onChange: () => undefined,
  openers: {
    docPath: () => "/notes/a.md",
    openDocument: () => undefined,
    openUrl: () => Promise.resolve(null),
  },
  pickImage: () => Promise.resolve(null),
};

describe(
  "the live preview with generated Markdown",
  { timeout: 60_000 },
  () => {
    let view: EditorView;
    let logged: ReturnType<typeof vi.spyOn>;

    beforeEach(() => {
      logged = vi.spyOn(console, "error");
      view = new EditorView({
        parent: document.body,
        state: EditorState.create({ extensions: editorExtensions(options) }),
        dispatchTransactions: guardedDispatch,
      });
    });

    afterEach(() => view.destroy());

    it.each(Object.entries(CONSTRUCTS))(
      "draws every %s fragment with the caret anywhere",
      (_, parts) => {
        for (const fragment of fragments(parts)) {
          for (const context of CONTEXTS) {
            const doc = context(fragment);
            view.setState(
              EditorState.create({
                doc,
                selection: EditorSelection.cursor(doc.length),
                extensions: editorExtensions(options),
              }),
            );
            for (let pos = 0; pos <= doc.length; pos += 1)
              view.dispatch({ selection: { anchor: pos } });
            view.dispatch({ selection: { anchor: 0, head: doc.length } });
            expect(view.state.doc.toString(), JSON.stringify(doc)).toBe(doc);
            expect(logged, JSON.stringify(doc)).not.toHaveBeenCalled();
          }
        }
      },
    );
  },
);
