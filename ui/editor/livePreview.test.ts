import { describe, expect, it } from "vitest";
import { ensureSyntaxTree } from "@codemirror/language";
import type { Decoration } from "@codemirror/view";
import { buildPreview } from "./livePreview";
import { stateOf } from "./testState";

/**
 * The note as the preview shows it: hidden marks dropped, dimmed marks in
 * braces, widgets as [bullet N] / [ ] / [x], classed spans as <class>text</>.
 */
function shown(doc: string, classes: readonly string[] = []): string {
  const state = stateOf(doc);
  ensureSyntaxTree(state, state.doc.length);
  const set = buildPreview(state, 0, state.doc.length);
  const text = state.doc.toString();
  const opens = new Map<number, string[]>();
  const closes = new Map<number, string[]>();
  const replaced: { from: number; to: number; with: string }[] = [];
  set.between(0, text.length, (from, to, deco: Decoration) => {
    const spec = deco.spec as {
      class?: string;
      widget?: { toDOM(): HTMLElement };
    };
    if (spec.widget) {
      const el = spec.widget.toDOM();
      const label = el.classList.contains("cm-list-bullet")
        ? `[bullet ${el.dataset.level}]`
        : el.dataset.checked === "true"
          ? "[x]"
          : "[ ]";
      replaced.push({ from, to, with: label });
    } else if (from !== to && deco.spec && !("class" in spec)) {
      replaced.push({ from, to, with: "" });
    } else if (spec.class === "cm-md-mark") {
      replaced.push({ from, to, with: `{${text.slice(from, to)}}` });
    } else if (spec.class && classes.includes(spec.class)) {
      (opens.get(from) ?? opens.set(from, []).get(from)!).push(
        `<${spec.class}>`,
      );
      (closes.get(to) ?? closes.set(to, []).get(to)!).push("</>");
    }
  });
  let out = "";
  for (let pos = 0; pos <= text.length;) {
    out += (closes.get(pos) ?? []).join("") + (opens.get(pos) ?? []).join("");
    const cut = replaced.find((r) => r.from === pos);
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
});
