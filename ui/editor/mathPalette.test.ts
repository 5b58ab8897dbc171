import { redo, undo } from "@codemirror/commands";
import { history } from "@codemirror/commands";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { nextSnippetField } from "@codemirror/autocomplete";
import { beforeAll, describe, expect, it } from "vitest";
import { loadKatex, type Katex } from "./katexLoader";
import { insertMathSnippet } from "./mathInsert";
import {
  favouriteEntries,
  MATH_CATEGORIES,
  matchesQuery,
  QUICK_INSERT,
  RIBBON_ROW,
} from "./mathPalette";

/** The TeX a snippet inserts, its fields filled with their names (or `x`). */
function filled(template: string): string {
  return template
    .replace(/\$\{([^{}]*)\}/g, (_m, name: string) => name || "x")
    .replace(/\\([{}])/g, "$1");
}

describe("the symbol palette", () => {
  let katex: Katex;
  beforeAll(async () => {
    katex = await loadKatex();
  });

  it("holds the eight categories with all their entries", () => {
    expect(MATH_CATEGORIES.map((c) => [c.title, c.entries.length])).toEqual([
      ["Structures", 100],
      ["Functions", 30],
      ["Greek letters", 42],
      ["Relations", 50],
      ["Operators", 39],
      ["Arrows", 46],
      ["Logic and sets", 29],
      ["Miscellaneous", 48],
    ]);
    const labels = MATH_CATEGORIES.flatMap((c) =>
      c.entries.map((e) => e.label),
    );
    expect(new Set(labels).size).toBe(labels.length);
  });

  it("draws every preview and every inserted snippet without a TeX error", () => {
    const all = [...MATH_CATEGORIES.flatMap((c) => c.entries), ...QUICK_INSERT];
    const failures = all.flatMap((entry) =>
      [entry.preview, filled(entry.snippet)].flatMap((tex) => {
        try {
          katex.renderToString(tex, { throwOnError: true, strict: "ignore" });
          return [];
        } catch (error) {
          return [`${entry.label}: ${tex}: ${String(error)}`];
        }
      }),
    );
    expect(failures).toEqual([]);
  });

  it("lays out the ribbon row and finds favourites and matches by label", () => {
    expect(RIBBON_ROW.map((e) => e.label)).toEqual([
      "Fraction",
      "Square root",
      "Nth root",
      "Superscript",
      "Subscript",
      "Sum",
      "Integral",
      "Limit",
      "Matrix",
      "pi",
      "∞",
      "≤",
    ]);
    expect(
      favouriteEntries(["alpha", "no such", "Fraction"]).map((e) => e.snippet),
    ).toEqual(["\\alpha ", "\\frac{${}}{${}}"]);
    expect(matchesQuery("less or equal", "  LESS ")).toBe(true);
    expect(matchesQuery("alpha", "beta")).toBe(false);
  });
});

describe("inserting a template", () => {
  function editor(doc: string, anchor: number, head = anchor) {
    return new EditorView({
      state: EditorState.create({
        doc,
        selection: { anchor, head },
        extensions: history(),
      }),
      parent: document.body,
    });
  }

  it("selects the first field, moves to the next with Tab, and undoes as one step", () => {
    const view = editor("$x$", 1, 2);
    view.dispatch({ changes: { from: 3, insert: " y" } });
    insertMathSnippet(view, "\\frac{${}}{${}}");
    expect(view.state.doc.toString()).toBe("$\\frac{}{}$ y");
    expect(view.state.selection.main.head).toBe(7);
    view.dispatch(view.state.replaceSelection("a"));
    nextSnippetField(view);
    expect(view.state.selection.main.head).toBe(10);
    undo(view);
    undo(view);
    expect(view.state.doc.toString()).toBe("$x$ y");
    redo(view);
    expect(view.state.doc.toString()).toBe("$\\frac{}{}$ y");
    view.destroy();
  });

  it("puts the caret after a symbol without fields, with the field names of a structure selected", () => {
    const view = editor("$$", 1);
    insertMathSnippet(view, "\\alpha ");
    expect(view.state.selection.main.head).toBe(8);
    insertMathSnippet(view, "\\sqrt[${n}]{${}}");
    const { from, to } = view.state.selection.main;
    expect(view.state.sliceDoc(from, to)).toBe("n");
    view.destroy();
  });
});
