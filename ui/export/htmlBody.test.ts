import { beforeAll, describe, expect, it } from "vitest";
import { loadKatex, type Katex } from "../editor/katexLoader";
import { markdownToHtmlBody } from "./htmlBody";

let katex: Katex;
beforeAll(async () => {
  katex = await loadKatex();
});

/** The body's HTML parsed and written back, formulas reduced to [tex], whitespace between tags dropped. */
function normalised(html: string): string {
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const math of doc.querySelectorAll(".katex"))
    math.replaceWith(`[${math.querySelector("annotation")?.textContent}]`);
  return doc.body.innerHTML.replace(/>\s+/g, ">").replace(/\s+</g, "<").trim();
}

const body = (markdown: string) =>
  normalised(markdownToHtmlBody(markdown, { katex }))
    .replace(/^<div class="qy-doc">/, "")
    .replace(/<\/div>$/, "");

describe("Markdown to HTML conversion", () => {
  it.each([
    ["Plain\nsecond line", "<p>Plain<br>second line</p>"],
    [
      "# One\n## Two\ntext",
      '<h1>One</h1><h2 class="qy-tight">Two</h2><p>text</p>',
    ],
    ["### Closed ###", "<h3>Closed</h3>"],
    ["> a\n> b\n\nc", "<blockquote>a<br>b</blockquote><p>c</p>"],
    [
      "- a\n* b\n1. c\n2) d",
      "<ul><li>a</li><li>b</li></ul><ol><li>c</li><li>d</li></ol>",
    ],
    [
      "- [ ] open\n- [x] done",
      '<ul><li style="list-style:none;margin-left:-1.3em"><input type="checkbox" disabled=""> open</li>' +
        '<li style="list-style:none;margin-left:-1.3em"><input type="checkbox" disabled="" checked=""> done</li></ul>',
    ],
    ["text\n---\nmore", "<p>text</p><hr><p>more</p>"],
    ["para\n- item\nafter", "<p>para</p><ul><li>item</li></ul><p>after</p>"],
    [
      "```js\nif (a < b) {}\n```",
      '<pre><code class="language-js">if (a &lt; b) {}</code></pre>',
    ],
    ["~~~\n# not a heading\n~~~", "<pre><code># not a heading</code></pre>"],
    ["```py\nopen", "<pre><code>open</code></pre>"],
    ["See [[Plan|the plan]] and [[Other]]", "<p>See the plan and Other</p>"],
    [
      "$$\nx^2\n$$",
      '<div class="katex-block"><span class="katex-display">[x^2]</span></div>',
    ],
    ["$$\nno end", "<p>$$<br>no end</p>"],
    ["```\n$$\n```", "<pre><code>$$</code></pre>"],
    [
      "_word_ and **b** and *i*",
      '<p><u class="cm-underline">word</u> and <strong>b</strong> and <em>i</em></p>',
    ],
    ["[x](javascript:alert(1))", "<p><span>x</span></p>"],
    [
      "[d](C:\\Notes\\a.md)",
      '<p><a class="cm-link" href="file:///C:/Notes/a.md">d</a></p>',
    ],
    [
      "<script>alert(1)</script>",
      "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>",
    ],
    [
      "| A | B |\n| --- | :---: |\n| 1 | a \\| b | extra |\n| 2 |",
      "<table><tbody><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>a | b</td></tr><tr><td>2</td><td></td></tr></tbody></table>",
    ],
    ["| A |\n| --- |", "<p>| A |<br>| --- |</p>"],
    [
      '<table onclick="x()"><tr><td colspan="2" onmouseover="y()"><img src=x onerror="z()">**b**<br>c</td></tr></table>\n<!-- quillory-cols: 1,2 -->\nafter',
      '<table><thead><tr><th colspan="2"><img src="x" alt="" data-source="![](x)"><strong>b</strong><br data-cell-break="" data-source="&lt;br&gt;">c</th></tr></thead><tbody></tbody></table><p>after</p>',
    ],
    ["<table\nnot closed\n\nnext", "<p>&lt;table<br>not closed</p><p>next</p>"],
  ])("%j", (markdown, html) => {
    expect(body(markdown)).toBe(normalised(html));
  });

  it("lays out allowed images, keeps refused ones as text and moves stickers after the content", () => {
    const html = markdownToHtmlBody(
      [
        '![cat](data:image/png;base64,AAAA "quillory-align:center;quillory-width:320;quillory-title:A%20%22cat%22")',
        "![bad](javascript:alert(1)) `![code](x.png)`",
        '- ![s](data:image/png;base64,BBBB "quillory-align:sticker;quillory-pos:100,200;quillory-width:50")',
      ].join("\n"),
      {
        katex,
        naturalSizes: new Map([
          ["data:image/png;base64,BBBB", { width: 100, height: 100 }],
        ]),
      },
    );
    const doc = new DOMParser().parseFromString(html, "text/html");
    const root = doc.querySelector(".qy-doc") as HTMLElement;
    const [centred, sticker] = [
      ...root.querySelectorAll(".qy-img"),
    ] as HTMLElement[];
    expect(centred!.className).toBe("qy-img qy-img-center");
    expect(centred!.querySelector("img")!.getAttribute("title")).toBe(
      'A "cat"',
    );
    expect(
      centred!.querySelector(".qy-img-frame")!.getAttribute("style"),
    ).toContain("width:320px;");
    expect(root.querySelector("p")!.textContent!.trim()).toBe(
      "bad ![code](x.png)",
    );
    // The sticker's line held nothing else, so it is gone; the sticker follows the content.
    expect(root.querySelector("ul")).toBeNull();
    expect(root.lastElementChild).toBe(sticker);
    expect(sticker!.style.left).toBe("92px");
    expect(sticker!.style.top).toBe("188px");
    expect(root.style.minHeight).toBe(`${188 + 50 + 16}px`);
  });

  it("writes no handler, script or style element of the note's own into the page", () => {
    const hostile = [
      "<script>alert(1)</script>",
      '<img src=x onerror="alert(1)">',
      '![t](data:image/png;base64,AA "\\" onerror=\\"alert(1)")',
      '<table><tr><td><script>alert(2)</script><a href="javascript:x" onclick="y()">l</a></td></tr></table>',
      "[a](javascript:alert(3)) <svg onload=alert(4)>",
    ].join("\n\n");
    const doc = new DOMParser().parseFromString(
      markdownToHtmlBody(hostile, { katex }),
      "text/html",
    );
    expect(doc.querySelectorAll("script, svg, a, iframe, style")).toHaveLength(
      0,
    );
    for (const element of doc.body.querySelectorAll("*"))
      for (const attribute of element.attributes)
        expect(attribute.name).not.toMatch(/^on/i);
  });
});
