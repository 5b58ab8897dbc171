/**
 * Pasted HTML to Markdown. The HTML is parsed into an inert document (no
 * script runs, no image loads) and walked by turndown with rules of ours,
 * so that what a browser or word processor put on the clipboard reads back
 * as the same words, formatting and links in a note.
 */
import TurndownService from "turndown";
import { allowedImageSource, allowedLinkTarget } from "../linkTargets";
import { fencedCode, inlineCode } from "./codeSpans";
import { readTableElement, writeTableSource } from "../tables";

const REFUSED_SCHEME = /^(?:javascript|vbscript|blob|ms-[a-z-]+):/i;
const DATA_SCHEME = /^data:/i;
const IMAGE_DATA = /^data:image\/(?:png|jpeg|jpg|gif|webp|bmp|avif);base64,/i;

/**
 * The target of a pasted link or image: empty when its scheme could run
 * or smuggle something, else with white space, parentheses and angle
 * brackets percent-encoded so that it stays one Markdown target.
 */
export function safeTarget(value: string | null, image = false): string {
  const target = (value ?? "").trim();
  if (target === "" || REFUSED_SCHEME.test(target)) return "";
  if (DATA_SCHEME.test(target) && !(image && IMAGE_DATA.test(target)))
    return "";
  const allowed = image
    ? allowedImageSource(target)
    : allowedLinkTarget(target);
  if (allowed === null) return "";
  return allowed.replace(
    /[\s()<>]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`,
  );
}

/**
 * Escapes pasted text where it would otherwise become Markdown: emphasis,
 * code, links, math, marks, HTML tags, and block marks at a line start.
 */
export function escapeText(text: string): string {
  return text
    .replace(/[\\`*_[\]<$~|]/g, "\\$&")
    .replace(/==/g, "\\=\\=")
    .replace(/^(\s*)([#>+-])(?=\s|$)/gm, "$1\\$2")
    .replace(/^(\s*\d+)([.)])(?=\s|$)/gm, "$1\\$2");
}

function weight(node: HTMLElement): number | null {
  const value = node.style.fontWeight;
  if (value === "") return null;
  if (value === "normal" || value === "lighter") return 400;
  if (value === "bold" || value === "bolder") return 700;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

function blank(content: string): boolean {
  return content.trim() === "";
}

/** Item numbers of each ordered list, counted once per list rather than once per item. */
const itemNumbers = new WeakMap<Node, Map<Node, number>>();

function itemNumber(item: Node, list: Node): number {
  let numbers = itemNumbers.get(list);
  if (!numbers) {
    numbers = new Map();
    for (const child of list.childNodes)
      if (child.nodeName === "LI") numbers.set(child, numbers.size + 1);
    itemNumbers.set(list, numbers);
  }
  return numbers.get(item) ?? 1;
}

/** The depth of lists around a list element, 0 for a top-level list. */
function listDepth(node: Node): number {
  let depth = 0;
  for (let up = node.parentNode; up; up = up.parentNode)
    if (up.nodeName === "UL" || up.nodeName === "OL") depth += 1;
  return depth;
}

/**
 * A pasted HTML table in the form the table editor writes: pipes, or HTML
 * when merged cells or cell alignments need it; an unreadable table gives
 * nothing.
 */
export function htmlTableMarkdown(table: HTMLTableElement): string {
  const model = readTableElement(table, true);
  return model ? `\n\n${writeTableSource(model)}\n\n` : "";
}

function createService(): TurndownService {
  const service = new TurndownService({
    defaultReplacement: (content) => content,
    blankReplacement: (_content, node) =>
      (node as { isBlock?: boolean }).isBlock ? "\n\n" : "",
  });
  service.escape = escapeText;
  const rule = (
    key: string,
    filter: TurndownService.Filter,
    replacement: TurndownService.ReplacementFunction,
  ) => service.addRule(key, { filter, replacement });

  rule("heading", ["h1", "h2", "h3", "h4", "h5", "h6"], (content, node) => {
    const level = Number(node.nodeName.charAt(1));
    return `\n\n${"#".repeat(level)} ${content.trim()}\n\n`;
  });
  rule(
    "paragraph",
    ["p", "div", "section", "article"],
    (content) => `\n\n${content.trim()}\n\n`,
  );
  rule("lineBreak", "br", () => "  \n");
  rule("rule", "hr", () => "\n\n---\n\n");
  rule("strong", ["strong", "b"], (content, node) => {
    const w = weight(node);
    if (blank(content) || (w !== null && w < 600)) return content;
    return `**${content}**`;
  });
  rule("span", "span", (content, node) => {
    if (blank(content)) return content;
    let out = content;
    if (node.style.fontStyle === "italic") out = `*${out}*`;
    const w = weight(node);
    if (w !== null && w >= 600) out = `**${out}**`;
    return out;
  });
  const wrap =
    (marker: string, close = marker) =>
    (content: string) =>
      blank(content) ? content : `${marker}${content}${close}`;
  rule("emphasis", ["em", "i"], wrap("*"));
  rule(
    "strike",
    (node) => ["DEL", "S", "STRIKE"].includes(node.nodeName),
    wrap("~~"),
  );
  rule("mark", "mark", wrap("=="));
  rule("underline", "u", wrap("<u>", "</u>"));
  rule("code", "code", (content, node) =>
    node.closest("pre") ? content : inlineCode(node.textContent ?? ""),
  );
  rule("pre", "pre", (_content, node) => {
    const text = (node.textContent ?? "").replace(/\n$/, "");
    return `\n\n${fencedCode(text)}\n\n`;
  });
  rule("link", "a", (content, node) => {
    return `[${content}](${safeTarget(node.getAttribute("href"))})`;
  });
  rule("image", "img", (_content, node) => {
    const alt = (node.getAttribute("alt") ?? "").replace(/[[\]]/g, "");
    return `![${alt}](${safeTarget(node.getAttribute("src"), true)})`;
  });
  rule("quote", "blockquote", (content) => {
    const quoted = content
      .trim()
      .split("\n")
      .map((line) => `> ${line}`)
      .join("\n");
    return `\n\n${quoted}\n\n`;
  });
  rule("list", ["ul", "ol"], (content, node) => {
    const top = listDepth(node) === 0;
    return `\n${content}\n${top ? "\n" : ""}`;
  });
  rule("listItem", "li", (content, node) => {
    const parent = node.parentNode;
    let marker = "- ";
    if (parent?.nodeName === "OL") marker = `${itemNumber(node, parent)}. `;
    const body = content.trim().replace(/\n+/g, (breaks) => `${breaks}  `);
    const next = node.nextElementSibling?.nodeName === "LI" ? "\n" : "";
    return `${marker}${body}${next}`;
  });
  rule("table", "table", (_content, node) =>
    htmlTableMarkdown(node as HTMLTableElement),
  );
  return service;
}

let service: TurndownService | null = null;

/** Pasted HTML is fed to the parser this much at a time: some tens of milliseconds each. */
const PARSE_CHARS = 32 * 1024;

const isLeadSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/**
 * Parses `html` without running or loading anything, a part at a time: a
 * document apart from the page (no window, so nothing in it runs or loads)
 * is written the text in parts, its parser carrying on wherever the last part
 * stopped, even inside a tag. Yields between parts; returns the body with
 * script, style, head and template removed.
 */
function* parseInert(html: string): Generator<void, HTMLElement> {
  const doc = document.implementation.createHTMLDocument("");
  doc.open();
  for (let at = 0; at < html.length;) {
    let end = Math.min(html.length, at + PARSE_CHARS);
    if (end < html.length && isLeadSurrogate(html.charCodeAt(end - 1)))
      end += 1;
    doc.write(html.slice(at, end));
    at = end;
    if (at < html.length) yield;
  }
  doc.close();
  for (const element of doc.querySelectorAll("script, style, head, template"))
    element.remove();
  return doc.body ?? doc.createElement("body");
}

/*
 * A large page is converted in pieces, so that the work can be spread over
 * many short tasks. The body's nodes are cut into runs only between two
 * blocks whose Markdown is set apart by a blank line on both sides, so each
 * run converts exactly as it would inside the whole page, and the runs join
 * with a blank line. A container holding most of the page (the usual single
 * wrapper `div` of a copied article) is cut the same way inside.
 */

/** Blocks whose Markdown starts with a blank line. */
const OPENS_APART = new Set([
  "P",
  "DIV",
  "SECTION",
  "ARTICLE",
  "H1",
  "H2",
  "H3",
  "H4",
  "H5",
  "H6",
  "PRE",
  "BLOCKQUOTE",
  "HR",
]);
/** Blocks whose Markdown ends with a blank line. */
const CLOSES_APART = new Set([...OPENS_APART, "UL", "OL"]);
/** Containers written as their trimmed content set apart by blank lines. */
const PARAGRAPH_CONTAINERS = new Set(["DIV", "SECTION", "ARTICLE"]);
/** Containers written as their content. */
const PLAIN_CONTAINERS = new Set([
  "MAIN",
  "HEADER",
  "FOOTER",
  "NAV",
  "ASIDE",
  "CENTER",
  "FORM",
]);

/** About this much text per piece: a few milliseconds of conversion. */
const PIECE_CHARS = 4000;

const isElement = (node: Node): node is Element => node.nodeType === 1;

/** Comments and white space between blocks convert to nothing. */
const ignorable = (node: Node) =>
  node.nodeType === 8 ||
  (node.nodeType === 3 && (node.textContent ?? "").trim() === "");

/** The children of `parent` in runs that can be converted apart, each about `size` characters of text. */
function runsOf(parent: Element, size: number): Node[][] {
  const runs: Node[][] = [];
  let run: Node[] = [];
  let chars = 0;
  let last: Element | null = null;
  for (const node of [...parent.childNodes]) {
    if (
      isElement(node) &&
      OPENS_APART.has(node.nodeName) &&
      last !== null &&
      CLOSES_APART.has(last.nodeName) &&
      chars >= size
    ) {
      runs.push(run);
      run = [];
      chars = 0;
    }
    run.push(node);
    chars += (node.textContent ?? "").length;
    if (isElement(node)) last = node;
    else if (!ignorable(node)) last = null;
  }
  if (run.length > 0) runs.push(run);
  return runs;
}

/** Turndown's own trimming of its result. */
const trimmed = (markdown: string) =>
  markdown.replace(/^[\t\r\n]+/, "").replace(/[\t\r\n\s]+$/, "");

/** The one element of a run, ignoring comments and white space. */
function soleElement(run: Node[]): Element | null {
  const kept = run.filter((node) => !ignorable(node));
  const only = kept.length === 1 ? kept[0]! : null;
  return only && isElement(only) ? only : null;
}

/** Converts the children of `parent`, yielding after each piece. */
function* childrenMarkdown(
  parent: Element,
  size: number,
): Generator<void, string> {
  service ??= createService();
  const parts: string[] = [];
  for (const run of runsOf(parent, size)) {
    const only = soleElement(run);
    const container =
      only &&
      (PARAGRAPH_CONTAINERS.has(only.nodeName) ||
        PLAIN_CONTAINERS.has(only.nodeName)) &&
      (only.textContent ?? "").length > size;
    let part: string;
    if (container) {
      const inner = yield* childrenMarkdown(only, size);
      part = PARAGRAPH_CONTAINERS.has(only.nodeName)
        ? inner.trim()
        : trimmed(inner);
    } else {
      const wrapper = parent.ownerDocument.createElement("div");
      wrapper.append(...run);
      part = service.turndown(wrapper);
      yield;
    }
    if (part !== "") parts.push(part);
  }
  return parts.join("\n\n");
}

function finished(markdown: string): string {
  const out = markdown
    .replace(/[ \t]+\n/g, (space) => (space.startsWith("  ") ? "  \n" : "\n"))
    .replace(/\n{3,}/g, "\n\n")
    .trim();
  return out === "" ? "" : `${out}\n`;
}

/**
 * The conversion of `html` as a sequence of short steps: each `next()`
 * parses the next part of the HTML or converts about one piece of `size`
 * characters of text (the whole page in one piece when `size` is infinite);
 * the last returns the Markdown.
 */
export function htmlToMarkdownSteps(
  html: string,
  size = PIECE_CHARS,
): Generator<void, string> {
  return (function* () {
    const body = yield* parseInert(html);
    return finished(yield* childrenMarkdown(body, size));
  })();
}

/** Pasted HTML as Markdown, ending in one line break; empty when nothing readable was there. */
export function htmlToMarkdown(html: string): string {
  const steps = htmlToMarkdownSteps(html);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}
