import { beforeAll, describe, expect, it } from "vitest";
import {
  codeFolding,
  ensureSyntaxTree,
  foldEffect,
} from "@codemirror/language";
import { EditorSelection, EditorState, Text } from "@codemirror/state";
import type { Decoration } from "@codemirror/view";
import { FootnoteRefWidget, footnoteDefinitionEnd } from "./footnotes";
import { loadKatex } from "./katexLoader";
import { buildPreview } from "./livePreview";
import { markdownSupport } from "./markdownLanguage";
import { stateOf } from "./testState";

function widgetLabel(el: HTMLElement): string {
  if (el.classList.contains("cm-list-bullet"))
    return `[bullet ${el.dataset.level}]`;
  if (el.classList.contains("cm-fold-chevron"))
    return `[fold ${el.dataset.from}-${el.dataset.to}${el.dataset.collapsed === "true" ? " folded" : ""}]`;
  if (el.classList.contains("cm-footnote-ref")) return `[${el.title}]`;
  return el.dataset.checked === "true" ? "[x]" : "[ ]";
}

/**
 * The note as the preview shows it: hidden marks dropped, dimmed marks in
 * braces, widgets as [bullet N] / [ ] / [x] / [Footnote label], classed
 * spans as <class>text</>, and point widgets of a listed class (the fold
 * chevron as [fold from-to]). Two replacements starting at one place are a
 * fault and fail the case.
 */
function shown(
  doc: string | EditorState,
  classes: readonly string[] = [],
): string {
  const state = typeof doc === "string" ? stateOf(doc) : doc;
  ensureSyntaxTree(state, state.doc.length);
  const set = buildPreview(state, 0, state.doc.length);
  const text = state.doc.toString();
  const opens = new Map<number, string[]>();
  const closes = new Map<number, string[]>();
  const points = new Map<number, string[]>();
  const replaced = new Map<number, { to: number; with: string }>();
  const replace = (from: number, to: number, label: string) => {
    if (replaced.has(from)) throw new Error(`two replacements at ${from}`);
    replaced.set(from, { to, with: label });
  };
  set.between(0, text.length, (from, to, deco: Decoration) => {
    const spec = deco.spec as {
      class?: string;
      widget?: { toDOM(): HTMLElement };
    };
    if (spec.widget && from === to) {
      const el = spec.widget.toDOM();
      if (classes.some((cls) => el.classList.contains(cls)))
        (points.get(from) ?? points.set(from, []).get(from)!).push(
          widgetLabel(el),
        );
    } else if (spec.widget) {
      replace(from, to, widgetLabel(spec.widget.toDOM()));
    } else if (from !== to && deco.spec && !("class" in spec)) {
      replace(from, to, "");
    } else if (spec.class === "cm-md-mark") {
      replace(from, to, `{${text.slice(from, to)}}`);
    } else if (spec.class && classes.includes(spec.class)) {
      (opens.get(from) ?? opens.set(from, []).get(from)!).push(
        `<${spec.class}>`,
      );
      (closes.get(to) ?? closes.set(to, []).get(to)!).push("</>");
    }
  });
  let out = "";
  for (let pos = 0; pos <= text.length;) {
    out +=
      (closes.get(pos) ?? []).join("") +
      (points.get(pos) ?? []).join("") +
      (opens.get(pos) ?? []).join("");
    const cut = replaced.get(pos);
    if (cut) {
      out += cut.with;
      pos = cut.to;
      continue;
    }
    out += text[pos] ?? "";
    pos += 1;
  }
  return out;
}

describe("live preview", () => {
  it.each([
    ["# Title|", "Title"],
    ["#| Title", "{#} Title"],
    ["a **bold** b|", "a bold b"],
    ["a **bold**| b", "a {**}bold{**} b"],
    ["a **bold** |b", "a bold b"],
    ["*it* x|", "it x"],
    ["~~s~~ x|", "s x"],
    ["`c` x|", "c x"],
    [
      "* a\n  * b\n    * c\n      * d\n        * e\n|",
      "[bullet 1] a\n  [bullet 2] b\n    [bullet 3] c\n      [bullet 4] d\n        [bullet 1] e\n",
    ],
    ["- a\n|", "- a\n"],
    ["- [ ] todo\n- [x] done\n|", "[ ] todo\n[x] done\n"],
    ["- [| ] todo", "{-} {[ ]} todo"],
    ["> quote\n|", "quote\n"],
    ["> quote|", "{>} quote"],
    ["[text](https://a.com) x|", "text x"],
    ["[](https://a.com) x|", "https://a.com x"],
    ["[text](https://a.com)|", "{[}text{](}https://a.com{)}"],
    ['[text](https://a.com "t") x|', '[text](https://a.com "t") x'],
    ["[x](javascript:alert(1)) y|", "[x](javascript:alert(1)) y"],
    // Hidden syntax keeps its line breaks: the view refuses to replace them.
    ["[link](\nhttps://a.com\n) x|", "link\n\n x"],
    ["[](\nhttps://b.com) x|", "\nhttps://b.com x"],
    ["[x](https://c.com\n) y|", "x\n y"],
    ["[n](sub/a.mdown) x|", "n x"],
    ["a <u>under</u> b|", "a under b"],
    ["```\n**x**\n---\n```\n|", "```\n**x**\n---\n```\n"],
    ["my_var_name x|", "my_var_name x"],
  ])("%j", (doc, expected) => {
    expect(shown(doc)).toBe(expected);
  });

  it.each([
    ["_u_ and __uu__ x|", "<cm-underline>u</> and <cm-underline>uu</> x"],
    ["*i* **b** x|", "<cm-em>i</> <cm-strong>b</> x"],
    [
      "see docs.example.io/a and https://x.org x|",
      "see <cm-url>docs.example.io/a</> and https://x.org x",
    ],
  ])("classes of %j", (doc, expected) => {
    expect(shown(doc, ["cm-underline", "cm-em", "cm-strong", "cm-url"])).toBe(
      expected,
    );
  });

  it.each([
    ["foo__bar__baz x|", "foo<u>bar</>baz x"],
    ["foo__bar__|baz", "foo{__}<u>bar</>{__}baz"],
    ["__bar__baz x|", "<u>bar</>baz x"],
    ["a __b__ c|", "a <u>b</> c"],
    ["foo\\__bar__baz x|", "foo\\__bar__baz x"],
    ["foo__bar\\___baz x|", "foo__bar\\___baz x"],
    ["`a`__b__c x|", "a__b__c x"],
    ["[l](https://a.com)__b__c x|", "l__b__c x"],
    ["x__b__site.com y|", "x__b__<cm-url>site.com</> y"],
    // The grammar's strong emphasis shares the outer pairs: each keeps one owner.
    ["__foo__bar__ x|", "<u><u>foo</>bar</> x"],
    ["__foo__bar|__", "<u><u>foo</>bar{__}</>"],
  ])("intraword underline in %j", (doc, expected) => {
    expect(
      shown(doc, ["cm-underline", "cm-url"]).replaceAll("cm-underline>", "u>"),
    ).toBe(expected);
  });

  it("starts a task's text, and its strike-through, after the gap behind the box", () => {
    expect(shown("- [x]  done\n|", ["cm-task-text"])).toBe(
      "[x]  <cm-task-text>done</>\n",
    );
  });

  it("gives each quote line one bar per level, lazy lines none", () => {
    const state = stateOf("> a\n> > b\n> > > c\nlazy\n\nx|");
    ensureSyntaxTree(state, state.doc.length);
    const depths: string[] = [];
    buildPreview(state, 0, state.doc.length).between(
      0,
      state.doc.length,
      (from, _to, deco: Decoration) => {
        const spec = deco.spec as {
          class?: string;
          attributes?: { style?: string };
        };
        if (spec.class === "cm-quote")
          depths.push(
            `${state.doc.lineAt(from).number}:${spec.attributes?.style}`,
          );
      },
    );
    expect(depths).toEqual([
      "1:--qy-quote-depth: 1",
      "2:--qy-quote-depth: 2",
      "3:--qy-quote-depth: 3",
    ]);
  });

  it.each([
    ["\\__foo__ x|", "\\__foo__ x"],
    ["_foo\\__ x|", "_foo\\__ x"],
    ["_a b.com/x_ y|", "_a <cm-url>b.com/x_</> y"],
    ["_a b.com x_ y|", "_a <cm-url>b.com</> x_ y"],
  ])("underscore emphasis %j", (doc, expected) => {
    expect(shown(doc, ["cm-underline", "cm-url"])).toBe(expected);
  });
});

describe("footnote references", () => {
  beforeAll(() => loadKatex());

  it.each([
    ["See[^1] and[^note-2] x|", "See[Footnote 1] and[Footnote note-2] x"],
    ["See[^1]| x", "See[^1] x"],
    ["See|[^1] x", "See[^1] x"],
    ["See[^1] x\n\n[^1]: the note|", "See[Footnote 1] x\n\n[^1]: the note"],
    ["`[^1]` x|", "[^1] x"],
    ["`c`[^1] x|", "c[^1] x"],
    ["[^a b] x|", "[^a b] x"],
  ])("%j", (doc, expected) => {
    expect(shown(doc)).toBe(expected);
  });

  it("is not drawn where any caret sits at its start or end", () => {
    const doc = "a[^1] b[^2] c";
    const state = EditorState.create({
      doc,
      extensions: [
        markdownSupport(),
        EditorState.allowMultipleSelections.of(true),
      ],
      selection: EditorSelection.create(
        [EditorSelection.cursor(doc.length), EditorSelection.cursor(11)],
        0,
      ),
    });
    expect(shown(state)).toBe("a[Footnote 1] b[^2] c");
  });

  it.each<[string, number | null]>([
    ["a[^1]\n\n[^1]: one\n[^1]: two", 12],
    ["a[^1]\n\nsee [^1]: not at a line start", null],
    ["a[^1]\n\n[^12]: another note", null],
  ])("leads from [^1] in %j to just after its definition", (doc, expected) => {
    expect(footnoteDefinitionEnd(Text.of(doc.split("\n")), "1")).toBe(expected);
  });

  it.each([
    ["12", "^12"],
    ["note-1", "^note1"],
    ["*", "*"],
  ])("draws the label %j as %j", (label, expected) => {
    const el = new FootnoteRefWidget(label).toDOM(undefined as never);
    const typeset = el.querySelector(".katex-html");
    const shownText = typeset
      ? (typeset.querySelector(".msupsub") ? "^" : "") + typeset.textContent
      : el.textContent;
    expect(shownText).toBe(expected);
  });
});

describe("list folding chevrons", () => {
  const nested = "* a\n  * b\n  * c\n* d\n\n* * e\n- f\n  1. g\n     h\n|";

  it("sits before items whose nested list runs past their first line", () => {
    expect(shown(nested, ["cm-fold-chevron"])).toBe(
      "[fold 3-15][bullet 1] a\n  [bullet 2] b\n  [bullet 2] c\n[bullet 1] d\n\n" +
        "[bullet 1] [bullet 2] e\n[fold 30-44]- f\n  1. g\n     h\n",
    );
  });

  it("shows an item as collapsed while a fold starts at its first line end", () => {
    const state = stateOf(nested, [markdownSupport(), codeFolding()]).update({
      effects: foldEffect.of({ from: 3, to: 15 }),
    }).state;
    expect(shown(state, ["cm-fold-chevron"])).toMatch(/^\[fold 3-15 folded\]/);
  });
});
