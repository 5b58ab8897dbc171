import { describe, expect, it } from "vitest";
import {
  htmlToMarkdown,
  htmlToMarkdownSteps,
  safeTarget,
} from "./htmlToMarkdown";

const PNG = "data:image/png;base64,iVBORw0KGgo=";

describe("pasted HTML as Markdown", () => {
  it.each([
    ["<h2>  Title </h2><p>Body   text</p>", "## Title\n\nBody text\n"],
    ["<div>one</div><section>two</section>", "one\n\ntwo\n"],
    ["line<br>next", "line  \nnext\n"],
    ["a<hr>b", "a\n\n---\n\nb\n"],
    ["<b>bold</b> and <strong>strong</strong>", "**bold** and **strong**\n"],
    ['<b style="font-weight:normal">plain</b>', "plain\n"],
    ['<b style="font-weight:400">plain</b>', "plain\n"],
    ['<span style="font-weight:700">w</span>', "**w**\n"],
    [
      '<span style="font-style:italic;font-weight:bold">bi</span>',
      "***bi***\n",
    ],
    [
      "<em>e</em> <i>i</i> <del>d</del> <s>s</s> <mark>m</mark> <u>u</u>",
      "*e* *i* ~~d~~ ~~s~~ ==m== <u>u</u>\n",
    ],
    [
      "<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li><li>d</li></ul>",
      "- a\n  - b\n    - c\n- d\n",
    ],
    ["<ol><li>one</li><li>two</li></ol>", "1. one\n2. two\n"],
    ["<blockquote><p>q1</p><p>q2</p></blockquote>", "> q1\n>\n> q2\n"],
    ["<p>Use <code>npm i</code> now</p>", "Use `npm i` now\n"],
    [
      "<pre><code>let a = 1;\nlet b = 2;\n</code></pre>",
      "```\nlet a = 1;\nlet b = 2;\n```\n",
    ],
    [
      '<a href="https://e.com/a b(1)">link</a>',
      "[link](https://e.com/a%20b%281%29)\n",
    ],
    [`<img alt="a [pic]" src="${PNG}">`, `![a pic](${PNG})\n`],
    [
      "<head><title>t</title><style>p{}</style></head><script>x()</script><p>kept</p>",
      "kept\n",
    ],
    ["<!-- note --><p>after</p>", "after\n"],
    [
      '<table><tr><th>A</th><th align="right">B</th></tr><tr><td>1|2</td><td align="right">3</td></tr></table>',
      "| A | B |\n|---|---:|\n| 1\\|2 | 3 |\n",
    ],
    ["<p>   </p>", ""],
  ])("%s", (html, markdown) => {
    expect(htmlToMarkdown(html)).toBe(markdown);
  });
});

describe("pasted words keep their meaning", () => {
  it.each([
    ["<p>call f(*args, **kw)</p>", "call f(\\*args, \\*\\*kw)\n"],
    ["<p>see [1]</p>", "see \\[1\\]\n"],
    ["<p>&lt;u&gt;x&lt;/u&gt;</p>", "\\<u>x\\</u>\n"],
    ["<p># not a heading</p>", "\\# not a heading\n"],
    ["<p>1. not a list</p>", "1\\. not a list\n"],
    ["<p>$5 and $6</p>", "\\$5 and \\$6\n"],
    ['<a href="https://e.com">a]b</a>', "[a\\]b](https://e.com)\n"],
    [
      "<p>snake_case and ==x== and ~~y~~</p>",
      "snake\\_case and \\=\\=x\\=\\= and \\~\\~y\\~\\~\n",
    ],
    ["<code>a`b</code>", "``a`b``\n"],
    ["<code>`x</code>", "`` `x ``\n"],
    ["<pre>```js\nx\n```</pre>", "````\n```js\nx\n```\n````\n"],
  ])("%s", (html, markdown) => {
    expect(htmlToMarkdown(html)).toBe(markdown);
  });
});

describe("targets of pasted links and images", () => {
  it.each([
    ["javascript:alert(1)", false, ""],
    [" JavaScript:alert(1)", false, ""],
    ["vbscript:x", false, ""],
    ["blob:https://e.com/1", true, ""],
    ["ms-settings:privacy", false, ""],
    ["data:text/html,<b>", false, ""],
    ["data:image/svg+xml;base64,PHN2Zz4=", true, ""],
    [PNG, true, PNG],
    [PNG, false, ""],
    ["ftp://e.com/x", false, ""],
    ["notes/a b.md", false, "notes/a%20b.md"],
    ["https://e.com/<x>", false, "https://e.com/%3Cx%3E"],
  ])("%j (image %s)", (target, image, expected) => {
    expect(safeTarget(target, image)).toBe(expected);
  });
});

describe("a large page converted in pieces", () => {
  /** One copy of every kind of block, with the white space, comments and loose text around blocks that pages carry. */
  const section = (n: number) =>
    [
      `<h2>Part ${n}</h2>`,
      "\n  <!-- kept out -->\n",
      `<p>Intro with <b>bold</b>, a <a href="https://e.com/${n}">link</a> and a break<br></p>`,
      `loose text <i>slanted</i> `,
      "<p>after loose text</p>",
      "<div><p>inner a</p><p>inner b</p></div>",
      "<ul><li>one</li><li>two<ol><li>x</li><li>y</li></ol></li></ul>",
      "<pre><code>x  \n  y\n</code></pre>",
      "<blockquote><p>q1</p><p>q2</p></blockquote>",
      "<table><tr><th>K</th><th>V</th></tr><tr><td>a</td><td>b</td></tr></table>",
      "<hr>",
      "text before a break<br>",
      "<p>right after the break</p>",
      "<p>   </p>",
      "<section>  <p>s1</p> </section>",
      "<main><h3>m</h3><p>mm</p></main>",
      "<div>&nbsp;lead</div>",
      "<ol><li>first</li><li>second</li></ol>",
      "tail text",
    ].join("");

  function converted(html: string, size: number) {
    const steps = htmlToMarkdownSteps(html, size);
    let count = 0;
    for (;;) {
      const step = steps.next();
      if (step.done) return { markdown: step.value, count };
      count += 1;
    }
  }

  it.each([
    ["blocks on the body", [0, 1, 2].map(section).join("")],
    [
      "blocks inside the one wrapper of a copied article",
      `<div class="article">${[0, 1, 2].map(section).join("\n")}</div>`,
    ],
    [
      "a wrapper inside a plain container",
      `<main><div>${[0, 1].map(section).join("")}</div></main>`,
    ],
  ])("gives what the whole page gives at once: %s", (_name, html) => {
    const whole = converted(html, Infinity);
    const pieces = converted(html, 1);
    expect(whole.count).toBe(1);
    expect(pieces.count).toBeGreaterThan(10);
    expect(pieces.markdown).toBe(whole.markdown);
  });
});
