/**
 * A complete, standalone HTML document from a note: title, stylesheets, the
 * converted body and the user's own head and body snippets from the export
 * settings (the only markup added that the converter did not write).
 */
import { escapeHtml } from "../editor/inlineMarkdown";
import { loadKatex } from "../editor/katexLoader";
import { markdownToHtmlBody } from "./htmlBody";
import type { NaturalSize } from "../editor/images/naturalSizes";
import { needsNaturalSize } from "../editor/images/staticLayout";
import { imagesOf } from "./markdownImages";
import { diagramsAsImages } from "./mermaidImages";
import { measureImages } from "./naturalSizes";

export interface PageRule {
  readonly pageSize: string;
  readonly orientation: string;
  readonly margins: string;
}

export interface HtmlDocumentOptions {
  readonly head?: string;
  readonly body?: string;
  /** Print… passes the PDF settings; HTML and Word use A4 portrait. */
  readonly page?: PageRule;
}

export const BASE_STYLE = `body{font-family:"Segoe UI",system-ui,-apple-system,sans-serif;line-height:1.65;color:#1a1a1a;max-width:780px;margin:40px auto;padding:0 24px;}
h1,h2,h3,h4,h5,h6{line-height:1.25;margin:1.4em 0 0.6em;font-weight:650;}
h1{font-size:2em;}h2{font-size:1.55em;}h3{font-size:1.25em;}
:is(h1,h2,h3,h4,h5,h6)+:is(h1,h2,h3,h4,h5,h6),.qy-tight{margin-top:0.1em;}
:is(h1,h2,h3,h4,h5,h6):has(+.qy-tight){margin-bottom:0.1em;}
p{margin:0.6em 0;}
a{color:#2f6fd8;}
code{font-family:"Cascadia Code",Consolas,monospace;font-size:0.9em;background:#f3f3f3;border-radius:4px;padding:0 3px;}
pre{background:#f6f6f6;padding:14px 16px;border-radius:8px;overflow:auto;}
pre code{background:none;padding:0;}
blockquote{border-left:3px solid #ccc;color:#555;margin:0.6em 0;padding:0 0 0 12px;}
table{border-collapse:collapse;}
th,td{border:1px solid #ddd;padding:6px 12px;}
img{max-width:100%;}
.qy-img,.qy-img-frame{break-inside:avoid;page-break-inside:avoid;}
.qy-doc{position:relative;}
hr{border:0;border-top:1px solid #ddd;margin:1.6em 0;}
ul,ol{padding-left:1.6em;}`;

const MATH_BLOCK_STYLE = ".katex-block{margin:1em 0;text-align:center;}";
const PAGE_MARGINS: Readonly<Record<string, string>> = {
  narrow: "10mm",
  wide: "30mm",
};
const MARGIN_BOXES = [
  "top-left",
  "top-center",
  "top-right",
  "bottom-left",
  "bottom-center",
  "bottom-right",
];

export function pageRule(page?: PageRule): string {
  const size = page ? `${page.pageSize} ${page.orientation}` : "A4 portrait";
  const margin = (page && PAGE_MARGINS[page.margins]) ?? "20mm";
  const boxes = MARGIN_BOXES.map((box) => `@${box}{content:"";}`).join("");
  return `@page{size:${size};margin:${margin};${boxes}}`;
}

let katexStyle: Promise<string> | null = null;

/** The KaTeX stylesheet the program ships, as text. */
function loadKatexStyle(): Promise<string> {
  katexStyle ??= import("katex/dist/katex.min.css?raw").then(
    (module: { default: string }) => module.default,
  );
  return katexStyle;
}

/** Natural sizes of the images whose layout depends on them. */
async function naturalSizesOf(
  markdown: string,
): Promise<Map<string, NaturalSize>> {
  const wanted = new Set<string>();
  for (const line of markdown.split("\n")) {
    if (!line.includes("![")) continue;
    for (const image of imagesOf(line))
      if (needsNaturalSize(image.record)) wanted.add(image.target);
  }
  return measureImages([...wanted]);
}

/** The body of the document: Mermaid diagrams drawn, images measured, converted. */
export async function exportedBody(markdown: string): Promise<string> {
  const drawn = await diagramsAsImages(markdown.replace(/\r\n?/g, "\n"));
  const [katex, naturalSizes] = await Promise.all([
    loadKatex(),
    naturalSizesOf(drawn),
  ]);
  return markdownToHtmlBody(drawn, { katex, naturalSizes });
}

/** The whole HTML document of a note titled `title`. */
export async function buildHtmlDocument(
  title: string,
  markdown: string,
  options: HtmlDocumentOptions = {},
): Promise<string> {
  const [body, katexCss] = await Promise.all([
    exportedBody(markdown),
    loadKatexStyle(),
  ]);
  return (
    "<!doctype html>\n" +
    `<html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>\n` +
    `<style>\n${katexCss}\n${BASE_STYLE}\n${MATH_BLOCK_STYLE}\n${pageRule(options.page)}\n</style>\n` +
    (options.head ?? "") +
    "</head>\n<body>\n" +
    body +
    (options.body ?? "") +
    "</body></html>\n"
  );
}
