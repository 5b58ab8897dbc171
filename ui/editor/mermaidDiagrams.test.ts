import { ensureSyntaxTree } from "@codemirror/language";
import {
  EditorSelection,
  EditorState,
  type ChangeSpec,
} from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { markdownSupport } from "./markdownLanguage";
import { mermaidDiagrams } from "./mermaidDiagrams";
import { renderDiagram } from "./mermaidRenderer";

vi.mock("./mermaidRenderer", () => ({
  renderDiagram: vi.fn(() => Promise.resolve("<svg></svg>")),
  diagramErrorText: String,
}));

const extensions = [markdownSupport(), mermaidDiagrams()];

function parsed(state: EditorState): EditorState {
  ensureSyntaxTree(state, state.doc.length, 5000);
  return state;
}

/** The ranges the diagram widgets replace. */
function diagrams(state: EditorState): string[] {
  const found: string[] = [];
  for (const set of state.facet(EditorView.decorations))
    if (typeof set !== "function")
      set.between(0, state.doc.length, (from, to) => {
        found.push(`${from}-${to}`);
      });
  return found;
}

const NOTE = [
  "Intro",
  "",
  "```mermaid",
  "flowchart TD",
  "  A --> B",
  "```",
  "",
  "```js",
  "x",
  "```",
  "",
  "~~~Mermaid",
  "pie",
  "~~~",
  "",
].join("\n");

describe("diagram blocks", () => {
  it.each<[string, ChangeSpec]>([
    ["typing above", { from: 0, insert: "More " }],
    [
      "opening a fence above swallows the diagrams",
      { from: 0, insert: "```\n" },
    ],
    ["breaking a closing fence", { from: 43, to: 44 }],
    ["typing inside a diagram", { from: 30, insert: "C" }],
    ["deleting a whole diagram", { from: 7, to: 44 }],
    [
      "turning a code block into a diagram",
      { from: 49, to: 51, insert: "mermaid" },
    ],
  ])("after %s, match those of a fresh read", (_name, change) => {
    const start = parsed(
      EditorState.create({ doc: NOTE, selection: { anchor: 0 }, extensions }),
    );
    const edited = parsed(start.update({ changes: change }).state);
    const fresh = parsed(
      EditorState.create({
        doc: edited.doc,
        selection: edited.selection,
        extensions,
      }),
    );
    // A later step of the parser reaches the field like any transaction.
    const settled = edited.update({}).state;
    expect(diagrams(settled)).toEqual(diagrams(fresh));
  });

  it("shows the source of a diagram the selection touches, and only that one", () => {
    let state = parsed(
      EditorState.create({ doc: NOTE, selection: { anchor: 0 }, extensions }),
    );
    expect(diagrams(state)).toEqual(["7-44", "59-77"]);
    state = state.update({ selection: EditorSelection.cursor(60) }).state;
    expect(diagrams(state)).toEqual(["7-44"]);
    state = state.update({ selection: EditorSelection.cursor(0) }).state;
    expect(diagrams(state)).toEqual(["7-44", "59-77"]);
  });
});

describe("diagram theme", () => {
  afterEach(() => {
    delete document.documentElement.dataset.theme;
    document.body.replaceChildren();
  });

  it("follows the editor it is drawn in, not the window", async () => {
    document.documentElement.dataset.theme = "dark";
    const paper = document.createElement("div");
    paper.dataset.theme = "light";
    document.body.append(paper);
    const view = new EditorView({
      parent: paper,
      state: parsed(EditorState.create({ doc: NOTE, extensions })),
    });
    await Promise.resolve();
    const calls = vi.mocked(renderDiagram).mock.calls;
    expect(calls.length).toBeGreaterThan(0);
    expect(calls.map(([, dark]) => dark)).not.toContain(true);
    view.destroy();
  });
});
