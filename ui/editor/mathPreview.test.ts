import { ensureSyntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import { EditorView, type Decoration } from "@codemirror/view";
import { beforeAll, describe, expect, it } from "vitest";
import { loadKatex } from "./katexLoader";
import { buildPreview } from "./livePreview";
import { markdownSupport } from "./markdownLanguage";
import { mathPreview } from "./mathPreview";
import { FormulaWidget } from "./mathWidgets";
import { stateOf } from "./testState";

function previewState(doc: string): EditorState {
  const state = stateOf(doc, [markdownSupport(), mathPreview()]);
  ensureSyntaxTree(state, state.doc.length);
  return state.update({}).state;
}

interface WidgetSpec {
  widget?: { tex?: string; display?: boolean; caretOffset?: number | null };
  class?: string;
  attributes?: { class?: string };
}

/**
 * The formula decorations of `doc` in order: widgets as [tex] (D for
 * display, @n for a block's caret offset), shown dollars as {$}, line
 * classes of the block editor as <class …>.
 */
function formulas(doc: string): string[] {
  const state = previewState(doc);
  const out: string[] = [];
  const sets = [
    buildPreview(state, 0, state.doc.length),
    ...state
      .facet(EditorView.decorations)
      .filter((d) => typeof d !== "function"),
  ];
  const found: [number, string][] = [];
  for (const set of sets)
    set.between(0, state.doc.length, (from, to, deco: Decoration) => {
      const spec = deco.spec as WidgetSpec;
      const widget = spec.widget;
      if (widget && "tex" in widget) {
        const tags = `${widget.display ? "D" : ""}${widget.caretOffset != null ? `@${widget.caretOffset}` : ""}`;
        found.push([from, `[${tags}${tags ? " " : ""}${widget.tex}]`]);
      } else if (spec.class === "cm-md-mark")
        found.push([from, `{${state.sliceDoc(from, to)}}`]);
      else if (spec.class?.startsWith("cm-math-editor"))
        found.push([from, `<${spec.class.replace(/cm-math-editor-/g, "")}>`]);
    });
  found.sort((a, b) => a[0] - b[0]);
  for (const [, label] of found) out.push(label);
  return out;
}

describe("formulas in the live preview", () => {
  beforeAll(() => loadKatex());

  it.each<[string, string[]]>([
    ["a $x^2$ b|", ["[x^2]"]],
    ["a $x^|2$ b", ["{$}", "{$}"]],
    ["a |$x$ b", ["{$}", "{$}"]],
    ["mid $$y$$ line|", ["[D y]"]],
    ["$$$$ on its own\n|", ["[D ]"]],
    ["$$|$$", ["{$$}", "{$$}"]],
    ["$$\n x \n$$\n\nafter|", ["[D@3 x]"]],
    [
      "$$\na|\nb\n$$",
      [
        "<marker>",
        "{$$}",
        "<input input-first>",
        "<input input-last>",
        "<marker>",
        "{$$}",
        "[a\nb]",
      ],
    ],
    [
      "$$\n|\n$$",
      [
        "<marker>",
        "{$$}",
        "<input input-first input-empty input-last>",
        "<marker>",
        "{$$}",
        "[]",
      ],
    ],
    ["`c`$x$ d|", []],
    ["$a*b*c$ and `$d$` z|", ["[a*b*c]"]],
  ])("%j", (doc, expected) => {
    expect(formulas(doc)).toEqual(expected);
  });

  it("leaves emphasis, underlines and footnotes inside a formula to KaTeX", () => {
    const state = previewState("$a*b*c [^1] a__b__c <u>d</u>$ z|");
    const classes: string[] = [];
    buildPreview(state, 0, state.doc.length).between(
      0,
      state.doc.length,
      (_f, _t, deco) => {
        const spec = deco.spec as WidgetSpec;
        classes.push(
          spec.class ?? (spec.widget ? spec.widget.constructor.name : "?"),
        );
      },
    );
    expect(classes).toEqual(["FormulaWidget"]);
  });
});

describe("the formula widget", () => {
  beforeAll(() => loadKatex());
  const draw = (tex: string, display = false) =>
    new FormulaWidget(tex, display).toDOM(undefined as never);

  it("shows bad TeX as KaTeX's inline error", () => {
    const element = draw("\\frac{");
    expect(element.querySelector(".katex-error")).not.toBeNull();
  });

  it("shows the source as text when KaTeX itself throws", () => {
    // Nesting this deep overflows KaTeX's parser instead of giving an inline error.
    const tex = "{".repeat(3000) + "x" + "}".repeat(3000);
    for (const display of [false, true]) {
      const element = draw(tex, display);
      expect(element.textContent).toBe(tex);
      expect(element.children).toHaveLength(0);
    }
  });

  it("draws an empty display formula as the placeholder boxes", () => {
    const element = draw("  ", true);
    expect(element.className).toBe(
      "cm-math cm-math-display cm-math-empty-block",
    );
    expect(
      [...element.children].map((c) => [c.className, c.textContent]),
    ).toEqual([
      ["cm-math-empty-input", "Input Math..."],
      ["cm-math-empty", "‹ Empty Mathematical Formula ›"],
    ]);
  });

  it.each([
    "\\href{javascript:alert(1)}{x}",
    "\\url{javascript:alert(1)}",
    "\\htmlId{pwn}{x}",
    "\\htmlClass{pwn}{x}",
    "\\htmlStyle{background:url(x)}{x}",
    "\\htmlData{foo=bar}{x}",
    "\\includegraphics{https://example.com/a.png}",
    "\\text{<img src=x onerror=alert(1)>}",
  ])("never makes live links or raw HTML of %j", (tex) => {
    const element = draw(tex, true);
    expect(
      element.querySelector(
        "a, img, [href], [id], .pwn, [onerror], [data-foo]",
      ),
    ).toBeNull();
    const styles = [...element.querySelectorAll("[style]")].map((e) =>
      e.getAttribute("style"),
    );
    expect(styles.filter((style) => style?.includes("url("))).toEqual([]);
  });
});
