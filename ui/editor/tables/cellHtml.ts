/**
 * A cell's inline Markdown as the small HTML of the table's HTML form, and
 * back. Anything the HTML cannot carry exactly (an image, a link with a
 * title, a target in angle brackets or one the allowed-target check would
 * change or refuse) stays its exact Markdown text, so a table written in HTML
 * form and read again keeps every cell.
 */
import { escapeText } from "../clipboard/htmlToMarkdown";
import { escapeHtml } from "../inlineMarkdown";
import { allowedImageSource, allowedLinkTarget } from "../linkTargets";

const BREAK = /^<br\s*\/?>/i;
const U_TAG = /^<\/?u>/i;
/** Stands for a set-aside part; a cell's text never holds NUL. */
const HOLE = "\u0000";

/** The end of the bracketed text opening at `at` (index after `]`), escapes honoured. */
function bracketEnd(text: string, at: number): number {
  let depth = 0;
  for (let i = at; i < text.length; i += 1) {
    const c = text[i];
    if (c === "\\") i += 1;
    else if (c === "[") depth += 1;
    else if (c === "]" && --depth === 0) return i + 1;
  }
  return -1;
}

/** The end of the parenthesised target opening at `at` (index after `)`), parentheses balanced. */
function parenEnd(text: string, at: number): number {
  if (text[at] !== "(") return -1;
  let depth = 0;
  for (let i = at; i < text.length; i += 1) {
    const c = text[i];
    if (c === "\\") i += 1;
    else if (c === "(") depth += 1;
    else if (c === ")" && --depth === 0) return i + 1;
  }
  return -1;
}

interface Piece {
  readonly end: number;
  readonly html: string;
}

/** A link or image at `at`: a live link only when its target passes unchanged. */
function linkAt(text: string, at: number): Piece | null {
  const image = text[at] === "!";
  const open = image ? at + 1 : at;
  if (text[open] !== "[") return null;
  const labelEnd = bracketEnd(text, open);
  if (labelEnd < 0) return null;
  const end = parenEnd(text, labelEnd);
  if (end < 0) return null;
  const whole = text.slice(at, end);
  const target = text.slice(labelEnd + 1, end - 1);
  const plain = !image && target !== "" && !/[\s<>]/.test(target);
  if (!plain || allowedLinkTarget(target) !== target)
    return { end, html: escapeHtml(whole) };
  const label = cellToHtml(text.slice(open + 1, labelEnd - 1));
  return { end, html: `<a href="${escapeHtml(target)}">${label}</a>` };
}

function codeAt(text: string, at: number): Piece | null {
  if (text[at] !== "`" || text[at + 1] === "`") return null;
  const close = text.indexOf("`", at + 1);
  if (close < 0) return null;
  return {
    end: close + 1,
    html: `<code>${escapeHtml(text.slice(at + 1, close))}</code>`,
  };
}

function tagAt(text: string, at: number): Piece | null {
  const rest = text.slice(at, at + 8);
  const br = BREAK.exec(rest);
  if (br) return { end: at + br[0].length, html: "<br>" };
  const u = U_TAG.exec(rest);
  if (u) return { end: at + u[0].length, html: u[0].toLowerCase() };
  return null;
}

const PAIRS: readonly [RegExp, string][] = [
  [/\*\*(.+?)\*\*/g, "strong"],
  [/__(.+?)__/g, "u"],
  [/~~(.+?)~~/g, "del"],
  [/==(.+?)==/g, "mark"],
  [/(?<![*\\])\*(?![\s*])([^*]+?)(?<!\\)\*/g, "em"],
];

/** A cell source as the HTML inside its `td` in the table's HTML form. */
export function cellToHtml(source: string): string {
  const held: string[] = [];
  let rest = "";
  for (let i = 0; i < source.length;) {
    const piece = codeAt(source, i) ?? tagAt(source, i) ?? linkAt(source, i);
    if (piece) {
      rest += `${HOLE}${held.length}${HOLE}`;
      held.push(piece.html);
      i = piece.end;
    } else {
      rest += source[i] === HOLE ? "" : source[i];
      i += 1;
    }
  }
  let html = rest.replace(/[&<>"]/g, (c) => escapeHtml(c));
  for (const [pattern, tag] of PAIRS)
    html = html.replace(pattern, `<${tag}>$1</${tag}>`);
  return html.replace(/\u0000(\d+)\u0000/g, (_, n: string) => held[Number(n)]!);
}

const SKIPPED = new Set([
  "SCRIPT",
  "STYLE",
  "TEMPLATE",
  "SVG",
  "MATH",
  "NOSCRIPT",
  "IFRAME",
  "OBJECT",
  "HEAD",
  "TITLE",
]);
const BLOCKS = new Set([
  "P",
  "DIV",
  "LI",
  "UL",
  "OL",
  "H1",
  "H2",
  "H3",
  "H4",
  "H5",
  "H6",
  "BLOCKQUOTE",
  "PRE",
  "TABLE",
  "TR",
]);
const WRAPS: Record<string, string> = {
  STRONG: "**",
  B: "**",
  EM: "*",
  I: "*",
  U: "__",
  INS: "__",
  S: "~~",
  DEL: "~~",
  STRIKE: "~~",
  MARK: "==",
};

function codeMarkdown(text: string): string {
  const runs = text.match(/`+/g) ?? [];
  const fence = "`".repeat(Math.max(0, ...runs.map((r) => r.length)) + 1);
  const pad = text.startsWith("`") || text.endsWith("`") ? " " : "";
  return `${fence}${pad}${text}${pad}${fence}`;
}

function linkMarkdown(label: string, href: string): string {
  const target = /[\s()<>]/.test(href) ? `<${href}>` : href;
  return `[${label}](${target})`;
}

/** How a text node's text enters the cell source. */
type TextOf = (text: string) => string;

const asWritten: TextOf = (text) => text;

/**
 * Pasted text reads as the reader saw it: what would otherwise become
 * Markdown is escaped, as in any paste. Pipes stay plain, as the pipe form
 * escapes them itself.
 */
const asPasted: TextOf = (text) => escapeText(text).replace(/\\\|/g, "|");

function nodeMarkdown(node: Node, textOf: TextOf): string {
  if (node.nodeType === 3)
    return textOf((node.textContent ?? "").replace(/\s+/g, " "));
  if (node.nodeType !== 1) return "";
  const el = node as Element;
  const tag = el.tagName.toUpperCase();
  if (SKIPPED.has(tag)) return "";
  const source = el.getAttribute("data-source");
  if (source !== null && el.classList.contains("cm-math")) return source;
  if (tag === "BR") return "<br>";
  if (tag === "IMG") {
    const src = allowedImageSource(el.getAttribute("src") ?? "");
    if (src === null) return "";
    const alt = (el.getAttribute("alt") ?? "").replace(/[[\]]/g, "\\$&");
    return `![${alt}](${/[\s()]/.test(src) ? `<${src}>` : src})`;
  }
  if (tag === "CODE" && el.parentElement?.tagName.toUpperCase() !== "PRE")
    return codeMarkdown((el.textContent ?? "").replace(/\s*\n\s*/g, " "));
  const inner = childrenMarkdown(el, textOf);
  if (tag === "A") {
    const href = el.getAttribute("href");
    const allowed = href === null ? null : allowedLinkTarget(href);
    return allowed === null || inner.trim() === ""
      ? inner
      : linkMarkdown(inner, allowed);
  }
  const wrap = WRAPS[tag];
  if (wrap) return inner.trim() === "" ? inner : `${wrap}${inner}${wrap}`;
  return BLOCKS.has(tag) ? `\u0001${inner}\u0001` : inner;
}

function childrenMarkdown(el: Element, textOf: TextOf): string {
  let out = "";
  for (const child of el.childNodes) out += nodeMarkdown(child, textOf);
  return out;
}

/**
 * A table cell's content as cell source: `br` and block boundaries become
 * `<br>`. A table from the note holds cell source in its text; a `pasted`
 * one holds plain text, escaped where it would read as Markdown.
 */
export function cellMarkdown(cell: Element, pasted = false): string {
  return childrenMarkdown(cell, pasted ? asPasted : asWritten)
    .replace(/^\u0001+|\u0001+$/g, "")
    .replace(/\u0001+/g, "<br>")
    .replace(/ *<br> */g, "<br>")
    .replace(/(?:<br>)+$/, "")
    .trim();
}
