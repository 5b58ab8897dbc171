import { describe, expect, it } from "vitest";
import type { StateCommand } from "@codemirror/state";
import {
  blockquote,
  bulletList,
  clearFormat,
  decreaseHeading,
  increaseHeading,
  orderedList,
  setHeading,
  taskList,
  toggleWrap,
} from "./formatCommands";
import {
  chart,
  chartTemplate,
  codeBlock,
  footnote,
  frontMatter,
  horizontalRule,
  image,
  insertLink,
  mathBlock,
  paragraphAfter,
  paragraphBefore,
  table,
  type ChartKind,
} from "./insertCommands";
import { run, stateOf, textOf } from "./testState";

const bold = toggleWrap("**");
const italic = toggleWrap("*");
const code = toggleWrap("`");

// (document, command, expected): `|` is the caret, `«»` the selection.
const cases: [string, StateCommand, string][] = [
  ["«word»", bold, "**«word»**"],
  ["**«word»**", bold, "«word»"],
  ["«**word**»", bold, "«word»"],
  ["***«word»***", bold, "*«word»*"],
  ["**«word»**", italic, "***«word»***"],
  ["***«word»***", italic, "**«word»**"],
  ["a **bold|** b", bold, "a **bold**| b"],
  ["- **x|**", bold, "- **x**|"],
  ["a *it|* b", italic, "a *it*| b"],
  ["a **b** *c|*", italic, "a **b** *c*|"],
  ["«x»", code, "`«x»`"],
  ["«x»", toggleWrap("~~"), "~~«x»~~"],
  ["Title|", setHeading(2), "## Title|"],
  ["### «a\nb»", setHeading(1), "# «a\n# b»"],
  ["## Title|", setHeading(0), "Title|"],
  ["Plain|", increaseHeading, "###### Plain|"],
  ["### H|", increaseHeading, "## H|"],
  ["# H|", increaseHeading, "# H|"],
  ["###### H|", decreaseHeading, "H|"],
  ["## H|", decreaseHeading, "### H|"],
  ["Plain|", decreaseHeading, "Plain|"],
  ["«a\nb»", blockquote, "> «a\n> b»"],
  ["> «a\n> b»", blockquote, "«a\nb»"],
  ["«a\nb»", bulletList, "* «a\n* b»"],
  ["a|", taskList, "- [ ] a|"],
  ["«a\nb\nc»", orderedList, "1. «a\n2. b\n3. c»"],
  ["«1. a\n2. b»", orderedList, "«a\nb»"],
  ["|x", codeBlock, "```\n|\n```x"],
  ["|", mathBlock, "$$\n|\n$$"],
  ["a|", horizontalRule, "a\n---\n|"],
  [
    "|",
    table(3, 2),
    "\n| Column 1 | Column 2 |\n| --- | --- |\n|     |     |\n|     |     |\n|",
  ],
  ["|", table(0.5, 1.9), "\n| Column 1 |\n| --- |\n|"],
  [
    "|",
    image("C:\\my pics\\a (1).png", "a [b]"),
    "![a \\[b\\]](<C:/my pics/a (1).png>)|",
  ],
  ["|", image("img/a.png"), "![](img/a.png)|"],
  ["one|\ntwo", paragraphBefore, "|\n\none\ntwo"],
  ["one|\ntwo", paragraphAfter, "one\n\n|\ntwo"],
  ["a|", footnote, "a[^1]|\n\n[^1]: "],
  ["a[^2] b|\n", footnote, "a[^2] b[^3]|\n\n[^3]: "],
  ["a[^x] b|\n\n", footnote, "a[^x] b[^1]|\n\n[^1]: "],
  ["body|", frontMatter, "---\ntitle: |\n---\n\nbody"],
  ["---\nt: 1\n---\n|", frontMatter, "---\nt: 1\n---\n|"],
  ["«**b** *i* ~~s~~ `c` <u>u</u>»", clearFormat, "«b i s c u»"],
  ["«my_var_name \\*x\\* 2*3»", clearFormat, "«my_var_name \\*x\\* 2*3»"],
  [
    "«```\n**x** <u>y</u>\n```\n<U>z</U>»",
    clearFormat,
    "«```\n**x** <u>y</u>\n```\nz»",
  ],
  ["«\\<u>y</u> `<u>c</u>` <u>a</u>»", clearFormat, "«\\<u>y</u> <u>c</u> a»"],
  ["«example.com/a»", insertLink, "[|](https://example.com/a)"],
  ["«some text»", insertLink, "[some text](|)"],
  ["|", insertLink, "[|]()"],
  [
    "a «sel» b",
    chart("pie"),
    'a ```mermaid\npie title Share\n    "A" : 40\n    "B" : 35\n    "C" : 25\n```\n|sel b',
  ],
];

describe("editor commands", () => {
  it.each(cases)("%j", (doc, command, expected) => {
    expect(textOf(run(stateOf(doc), command))).toBe(expected);
  });
});

describe("chart templates", () => {
  it.each<ChartKind>([
    "flowchart",
    "sequence",
    "class",
    "state",
    "gantt",
    "pie",
  ])("%s: the keyword line, then a body indented by four spaces", (kind) => {
    const [first, ...rest] = chartTemplate(kind).split("\n");
    expect(first).toMatch(/^[a-z]/i);
    expect(rest.length).toBeGreaterThan(0);
    for (const line of rest) expect(line).toMatch(/^ {4}( {4})?\S/);
  });
});
