import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { markdownSupport } from "./markdownLanguage";
import { findMathSpans, mathSpanIndex, mathSpansIn } from "./mathSpans";

function stateFor(doc: string): EditorState {
  const state = EditorState.create({
    doc,
    extensions: [markdownSupport(), mathSpanIndex],
  });
  ensureSyntaxTree(state, state.doc.length, 5000);
  return state;
}

/** The spans of `doc` as their source, display spans marked with a D. */
function spansOf(doc: string): string[] {
  const state = stateFor(doc);
  return mathSpansIn(state, 0, state.doc.length).map(
    (span) => (span.display ? "D " : "") + doc.slice(span.from, span.to),
  );
}

describe("finding formulas", () => {
  it.each<[string, string[]]>([
    ["a $x$ b", ["$x$"]],
    ["costs $5 and $6 today", []],
    ["$a$1 and $b$.", ["$b$"]],
    ["$ a$ and $a $ b", []],
    ["\\$a$ b", []],
    ["\\\\$a$ b", ["$a$"]],
    ["$a\\$b$ c", ["$a\\$b$"]],
    ["$$$$", ["D $$$$"]],
    ["x $$a+b$$ y", ["D $$a+b$$"]],
    ["$$\na\n\nb\n$$", ["D $$\na\n\nb\n$$"]],
    ["$a\nb$", []],
    ["`$a$` and $b$", ["$b$"]],
    ["```\n$a$\n```\n$b$", ["$b$"]],
    ["~~~\n$$\n~~~\n$$x$$", ["D $$x$$"]],
    ["    $a$ indented code\n\n$b$", ["$b$"]],
    ["see https://x.com/$a$ and $b$", ["$b$"]],
    ["see example.com/$a$b and $c$", ["$c$"]],
    ["<https://x.org/$a$> $b$", ["$b$"]],
    ["$$ a `code` $$ then $c$", ["$c$"]],
    ["unclosed $$ a\n\n$b$", ["$b$"]],
    ["$a$$b$", ["$a$", "$b$"]],
  ])("%j", (doc, expected) => {
    expect(spansOf(doc)).toEqual(expected);
  });

  it("keeps the TeX between the dollars and notes code touching a span", () => {
    const state = stateFor("`c`$x^2$ and $$y$$");
    expect(
      mathSpansIn(state, 0, state.doc.length).map(
        ({ tex, display, touchesCode }) => ({
          tex,
          display,
          touchesCode,
        }),
      ),
    ).toEqual([
      { tex: "x^2", display: false, touchesCode: true },
      { tex: "y", display: true, touchesCode: false },
    ]);
  });

  it("finds the same spans after any edit as a fresh scan of the new text", () => {
    const pieces = [
      "$",
      "$$",
      "a",
      " ",
      "\n",
      "\n\n",
      "`",
      "\\",
      "5",
      "```\n",
      "~~~\n",
      "    ",
      "http://a.com/",
    ];
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    let state = stateFor(
      "Intro $a$ and $$b$$.\n\n$$\nx\n$$\n\n`c` $d$ text $e$\n\nend $f$",
    );
    for (let step = 0; step < 600; step += 1) {
      const length = state.doc.length;
      const from = random(length + 1);
      const to = Math.min(length, from + random(3));
      const insert = pieces[random(pieces.length)]!;
      state = state.update({ changes: { from, to, insert } }).state;
      ensureSyntaxTree(state, state.doc.length, 5000);
      // A transaction without changes lets the index see the finished tree.
      state = state.update({}).state;
      const fresh = findMathSpans(
        state.doc,
        ensureSyntaxTree(state, state.doc.length, 5000)!,
      );
      expect(
        mathSpansIn(state, 0, state.doc.length),
        state.doc.toString(),
      ).toEqual(fresh);
    }
  });
});
