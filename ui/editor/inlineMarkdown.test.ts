import { beforeAll, describe, expect, it, vi } from "vitest";
import { assetUrl } from "../shell/host/transport";
import { resolveImageSource } from "./imageSources";
import { renderInline } from "./inlineMarkdown";
import { loadKatex } from "./katexLoader";
import { allowedImageSource, allowedLinkTarget } from "./linkTargets";

/** The HTML of `text`, each formula's KaTeX output replaced by [tex] so the cases stay readable. */
function rendered(text: string, source = false): string {
  const html = renderInline(text, source);
  if (!html.includes('class="cm-math"')) return html;
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const math of doc.querySelectorAll(".cm-math"))
    math.textContent = `[${math.querySelector("annotation")?.textContent}]`;
  return doc.body.innerHTML;
}

describe("inline Markdown", () => {
  beforeAll(() => loadKatex());

  it.each([
    [
      "a <BR/> b <br />c",
      'a <br data-cell-break="" data-source="&lt;BR/&gt;"> b <br data-cell-break="" data-source="&lt;br /&gt;">c',
    ],
    ["\\*not\\* <b>", "*not* &lt;b&gt;"],
    [
      "see https://a.com/_x_ and www.b.io",
      "see https://a.com/_x_ and www.b.io",
    ],
    ["``a`", "``a`"],
    [
      "`a <b>` and ``c ` d``",
      '<code spellcheck="false">a &lt;b&gt;</code> and <code spellcheck="false">c ` d</code>',
    ],
    ["costs $5 and $6 today", "costs $5 and $6 today"],
    [
      "a $x$ b",
      'a <span class="cm-math" contenteditable="false" data-source="$x$">[x]</span> b',
    ],
    [
      "mid $$y$$ line",
      'mid <span class="cm-math" contenteditable="false" data-source="$$y$$">[y]</span> line',
    ],
    ["$ a$ and $a$1", "$ a$ and $a$1"],
    ["$see http://x.com/$ a$", "$see http://x.com/$ a$"],
    ["a_b_c", 'a<u class="cm-underline">b</u>c'],
    ["__a", "__a"],
    [
      "__u__ ~~s~~ ==m== <U>t</u>",
      '<u class="cm-underline">u</u> <s>s</s> <mark>m</mark> <u class="cm-underline">t</u>',
    ],
    [
      "*i* **b** ***bi***",
      "<em>i</em> <strong>b</strong> <em><strong>bi</strong></em>",
    ],
    ["**www.x.com**", "<strong>www.x.com</strong>"],
    ["*a `*` b*", '<em>a <code spellcheck="false">*</code> b</em>'],
    [
      "[go](https://x.org/a(b)c)",
      '<a class="cm-link" href="https://x.org/a(b)c">go</a>',
    ],
    [
      '[t *e*](<a b.md> "title")',
      '<a class="cm-link" href="a b.md">t <em>e</em></a>',
    ],
    ["[x](javascript:alert(1))", "<span>x</span>"],
    ["[x](\\\\\\\\srv\\\\share)", "<span>x</span>"],
    [
      "[c](C:\\\\notes\\\\a.md)",
      '<a class="cm-link" href="file:///C:/notes/a.md">c</a>',
    ],
    [
      '![a *b*](pic.png "quillory-title:Hi%20there;quillory-width:320")',
      '<img src="pic.png" alt="a *b*" title="Hi there" width="320" data-source="![a *b*](pic.png &quot;quillory-title:Hi%20there;quillory-width:320&quot;)">',
    ],
    ["![alt](javascript:x)", "alt"],
  ])("%j", (text, expected) => {
    expect(rendered(text)).toBe(expected);
  });

  it("keeps every syntax character visible in source form", () => {
    expect(renderInline("\\* `c` $x$ **b** [l](u) ![i](p.png) _u_", true)).toBe(
      '<span class="cm-md-mark">\\</span>* ' +
        '<span class="cm-md-mark">`</span><code spellcheck="false">c</code><span class="cm-md-mark">`</span> ' +
        '<span class="cm-md-mark">$</span><span class="cm-math-source" spellcheck="false">x</span><span class="cm-md-mark">$</span> ' +
        '<strong><span class="cm-md-mark">**</span>b<span class="cm-md-mark">**</span></strong> ' +
        '<span class="cm-md-mark">[</span>l<span class="cm-md-mark">](u)</span> ' +
        '<span class="cm-md-mark">![</span>i<span class="cm-md-mark">](p.png)</span> ' +
        '<u class="cm-underline"><span class="cm-md-mark">_</span>u<span class="cm-md-mark">_</span></u>',
    );
  });

  it("leaves text nested deeper than 32 levels unconverted", () => {
    const nest = (levels: number) =>
      "[".repeat(levels) + "*y* <" + "](u)".repeat(levels);
    expect(renderInline(nest(32))).toContain('href="u"><em>y</em> &lt;</a>');
    expect(renderInline(nest(33))).toContain('href="u">*y* &lt;</a>');
  });

  it("loads local images of a saved note through the asset protocol", () => {
    const imageSource = (source: string) =>
      resolveImageSource(source, "/home/u/notes/a.md");
    expect(
      renderInline(
        "![p](img/p.png) ![q](/tmp/q.png) ![w](https://x.org/w.png)",
        false,
        { imageSource },
      ),
    ).toBe(
      `<img src="${assetUrl("/home/u/notes/img/p.png").replace(/&/g, "&amp;")}" alt="p" data-source="![p](img/p.png)"> ` +
        `<img src="${assetUrl("/tmp/q.png").replace(/&/g, "&amp;")}" alt="q" data-source="![q](/tmp/q.png)"> ` +
        '<img src="https://x.org/w.png" alt="w" data-source="![w](https://x.org/w.png)">',
    );
  });
});

describe("formulas rendered before KaTeX has loaded", () => {
  it("show their TeX, then are drawn in place once it arrives", async () => {
    vi.resetModules();
    const fresh = await import("./inlineMarkdown");
    document.body.innerHTML = fresh.renderInline("a $x^2$ and $$y$$ b");
    const formulas = [...document.querySelectorAll(".cm-math")];
    expect(formulas.map((f) => f.textContent)).toEqual(["x^2", "y"]);
    await vi.waitFor(() =>
      expect(
        formulas.map((f) => f.querySelector("annotation")?.textContent),
      ).toEqual(["x^2", "y"]),
    );
    expect(formulas.map((f) => f.getAttribute("data-source"))).toEqual([
      "$x^2$",
      "$$y$$",
    ]);
    expect(formulas[1]!.querySelector(".katex-display")).not.toBeNull();
    document.body.replaceChildren();
  });
});

describe("allowed link targets and image sources", () => {
  it.each<[string, string | null]>([
    ["https://example.com/a?b#c", "https://example.com/a?b#c"],
    ["HTTP://Example.com", "HTTP://Example.com"],
    ["https://", null],
    ["https:///etc/passwd", null],
    ["mailto:a@b.org", "mailto:a@b.org"],
    ["notes/other.md", "notes/other.md"],
    ["#heading", "#heading"],
    ["/home/u/x.md", "/home/u/x.md"],
    ["C:\\notes\\a b.md", "file:///C:/notes/a b.md"],
    ["d:/x.png", "file:///d:/x.png"],
    ["file:///C:/x.md", "file:///C:/x.md"],
    ["file:///home/u/x.md", "file:///home/u/x.md"],
    ["file://server/share/x", null],
    ["file:////server/x", null],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["vbscript:x", null],
    ["data:text/html,<b>", null],
    ["//evil.example/x", null],
    ["\\\\server\\share", null],
    ["/\\evil", null],
    ["", null],
    [" https://a.com", null],
    ["https://a.com ", null],
    ["https://a.com/\u0007", null],
    ["https://a.com/\u0085", null],
  ])("link %j", (target, expected) => {
    expect(allowedLinkTarget(target)).toBe(expected);
  });

  it.each<[string, string | null]>([
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["data:image/svg+xml,<svg/>", "data:image/svg+xml,<svg/>"],
    ["data:image/png;base64,AA\u0000", null],
    ["data:text/html,x", null],
    ["data:image/", null],
    ["pic.png", "pic.png"],
    ["javascript:x", null],
  ])("image %j", (source, expected) => {
    expect(allowedImageSource(source)).toBe(expected);
  });
});

describe("hostile inline Markdown", () => {
  beforeAll(() => loadKatex());

  it.each([
    "[x](javascript&#58;alert(1))",
    "[x](javascript&colon;alert(1))",
    "[x](&#106;avascript:alert(1))",
    "[x](java\\script:alert(1))",
    "[x](<javascript:alert(1)>)",
    '[x](https://a.com/" onmouseover="alert(1))',
    "[x](https://a.com/'onmouseover='alert(1))",
    '![x](a.png "t\\" onerror=\\"alert(1))")',
    '![x" onerror="alert(1)](a.png)',
    "![x](javascript:alert(1))",
    "<img src=x onerror=alert(1)>",
    "<script>alert(1)</script>",
    "$\\href{javascript:alert(1)}{x}$",
    "$\\htmlId{a}{b}$ $\\includegraphics{x.png}$",
    '`<a href="javascript:x">`',
    "**[x](javascript:alert(1))**",
    "[[x](javascript:alert(1))](javascript:alert(2))",
  ])("%j yields no handler attribute and no script link", (text) => {
    for (const source of [false, true]) {
      const html = renderInline(text, source);
      const doc = new DOMParser().parseFromString(
        `<body>${html}</body>`,
        "text/html",
      );
      for (const element of doc.body.querySelectorAll("*")) {
        for (const attribute of element.attributes)
          expect(attribute.name, html).not.toMatch(/^on/i);
        const href =
          element.getAttribute("href") ?? element.getAttribute("src");
        if (href !== null)
          expect(href.replace(/[\s\u0000-\u001f]/g, ""), html).not.toMatch(
            /^(?:javascript|vbscript|data:text):/i,
          );
      }
      expect(doc.body.querySelector("script, iframe, object")).toBeNull();
    }
  });
});
