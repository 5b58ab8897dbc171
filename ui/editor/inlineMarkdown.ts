/**
 * One line of inline Markdown to HTML, for table cells, export and the
 * clipboard. The source form keeps every syntax character visible as a
 * mark next to the formatted text, for a cell being edited.
 *
 * Every text and attribute value written is escaped, and link and image
 * targets pass the allowed-target checks after their escapes and character
 * references are decoded, so no input can produce a live `javascript:` link
 * or an attribute of its own.
 */
import { parser } from "@lezer/markdown";
import { loadedKatex, loadKatex } from "./katexLoader";
import { readImageTitle } from "./imageTitle";
import { allowedImageSource, allowedLinkTarget } from "./linkTargets";
import { texToHtml } from "./mathRender";

export interface InlineOptions {
  /** Turns an allowed image source into the URL the page loads (null refuses it); as written when absent. */
  readonly imageSource?: (source: string) => string | null;
}

const MAX_DEPTH = 32;
const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
const BREAK = /^<br\s*\/?>/i;
const ADDRESS = /^(?:https?:\/\/|www\.)[^\s<>]+/i;
const WEB_START = /^https?:\/\//i;
const NBSP = "\u00a0";

const ENTITIES: Record<string, string> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ENTITIES[c]!);
}

/** Marks a formula written as its TeX because KaTeX had not arrived yet. */
const PENDING = "data-katex-pending";
let drawingPending: Promise<void> | null = null;

/**
 * Once KaTeX has loaded, draws every formula of the page that was written
 * before it arrived (table cells show what was rendered when they were
 * built, and nothing else would draw them again).
 */
function drawPendingWhenKatexLoads() {
  drawingPending ??= loadKatex().then(
    (katex) => {
      for (const element of document.querySelectorAll<HTMLElement>(
        `.cm-math[${PENDING}]`,
      )) {
        element.removeAttribute(PENDING);
        const source = element.dataset.source ?? "";
        const display = source.startsWith("$$");
        const opener = display ? 2 : 1;
        const html = texToHtml(katex, source.slice(opener, -opener), display);
        if (html !== null) element.innerHTML = html;
      }
    },
    () => {
      drawingPending = null;
    },
  );
}

const mark = (text: string) =>
  `<span class="cm-md-mark">${escapeHtml(text)}</span>`;

/** Character references and backslash escapes resolved, as a browser would read the target. */
function decodeTarget(text: string): string {
  const unescaped = text.replace(/\\([!-/:-@[-`{-~])/g, "$1");
  if (!unescaped.includes("&")) return unescaped;
  const area = document.createElement("textarea");
  area.innerHTML = unescaped;
  return area.value;
}

const isSpace = (c: string | undefined) => c !== undefined && /\s/.test(c);

/** The end of the code span opening at `at`, or -1; `run` is its backtick count. */
function codeSpanEnd(text: string, at: number, to: number): number {
  let run = 0;
  while (text[at + run] === "`") run += 1;
  for (let i = at + run; i < to;) {
    if (text[i] !== "`") {
      i += 1;
      continue;
    }
    let close = 0;
    while (text[i + close] === "`") close += 1;
    if (close === run) return i + close <= to ? i + close : -1;
    i += close;
  }
  return -1;
}

function backtickRun(text: string, at: number): number {
  let run = 0;
  while (text[at + run] === "`") run += 1;
  return run;
}

/** The end of the formula opening at `at` (after its closing dollars), or -1. */
function mathEnd(text: string, at: number, to: number): number {
  const display = text[at + 1] === "$";
  const opener = display ? 2 : 1;
  if (!display && (at + 1 >= to || isSpace(text[at + 1]))) return -1;
  for (let i = at + opener; i < to; i += 1) {
    const c = text[i];
    if (c === "\n" || WEB_START.test(text.slice(i, i + 8))) return -1;
    if (c === "\\") {
      i += 1;
      continue;
    }
    if (c !== "$") continue;
    if (display) {
      if (text[i + 1] !== "$" || i + 1 >= to) return -1;
      return i === at + opener ? -1 : i + 2;
    }
    if (isSpace(text[i - 1]) || /\d/.test(text[i + 1] ?? "")) return -1;
    return i === at + opener ? -1 : i + 1;
  }
  return -1;
}

function addressEnd(text: string, at: number, to: number): number {
  const match = ADDRESS.exec(text.slice(at, to));
  return match ? at + match[0].length : -1;
}

interface Emphasis {
  readonly end: number;
  readonly width: number;
}

/**
 * Finds code spans, formulas and bare addresses, masks them, and takes the
 * asterisk emphasis of the rest from the Markdown grammar.
 */
function asteriskEmphasis(text: string): Map<number, Emphasis> {
  const masked = text.split("");
  const maskRange = (from: number, to: number) => {
    for (let i = from; i < to; i += 1) if (masked[i] !== "\n") masked[i] = "x";
  };
  for (let i = 0; i < text.length;) {
    const c = text[i];
    if (c === "\\" && ASCII_PUNCTUATION.test(text[i + 1] ?? "")) {
      i += 2;
      continue;
    }
    const address = addressEnd(text, i, text.length);
    if (address > 0) {
      let end = address;
      // Asterisks closing an emphasis around the address stay visible to the grammar.
      while (end > i && text[end - 1] === "*") end -= 1;
      maskRange(i, end);
      i = address;
      continue;
    }
    if (c === "`") {
      const end = codeSpanEnd(text, i, text.length);
      if (end > 0) {
        maskRange(i, end);
        i = end;
      } else i += backtickRun(text, i);
      continue;
    }
    if (c === "$") {
      const end = mathEnd(text, i, text.length);
      if (end > 0) {
        maskRange(i, end);
        i = end;
        continue;
      }
    }
    i += 1;
  }
  // A leading non-breaking space keeps the line a paragraph (no heading,
  // list or indented code) and reads as white space around emphasis.
  const source = NBSP + masked.join("");
  const found = new Map<number, Emphasis>();
  parser.parse(source).iterate({
    enter(node) {
      if (node.name !== "Emphasis" && node.name !== "StrongEmphasis") return;
      if (source[node.from] !== "*") return;
      found.set(node.from - 1, {
        end: node.to - 1,
        width: node.name === "StrongEmphasis" ? 2 : 1,
      });
    },
  });
  return found;
}

interface Bracketed {
  /** The text between the brackets. */
  readonly textFrom: number;
  readonly textTo: number;
  /** The target as written, without angle brackets. */
  readonly target: string;
  readonly title: string;
  /** After the closing parenthesis. */
  readonly end: number;
}

/** `[text](target "title")` starting at the `[` at `at`, or null. */
function bracketed(text: string, at: number, to: number): Bracketed | null {
  let depth = 0;
  let close = -1;
  for (let i = at; i < to; i += 1) {
    const c = text[i];
    if (c === "\\") i += 1;
    else if (c === "`") {
      const end = codeSpanEnd(text, i, to);
      if (end > 0) i = end - 1;
    } else if (c === "[") depth += 1;
    else if (c === "]" && --depth === 0) {
      close = i;
      break;
    }
  }
  if (close < 0 || text[close + 1] !== "(") return null;
  let i = close + 2;
  while (isSpace(text[i])) i += 1;
  let target = "";
  if (text[i] === "<") {
    const start = i + 1;
    for (i = start; i < to && text[i] !== ">"; i += 1) {
      if (text[i] === "\\") i += 1;
      else if (text[i] === "<" || text[i] === "\n") return null;
    }
    if (i >= to) return null;
    target = text.slice(start, i);
    i += 1;
  } else {
    const start = i;
    let parens = 0;
    for (; i < to; i += 1) {
      const c = text[i];
      if (c === "\\") i += 1;
      else if (c === "(") parens += 1;
      else if (c === ")") {
        if (parens === 0) break;
        parens -= 1;
      } else if (isSpace(c)) break;
    }
    target = text.slice(start, Math.min(i, to));
  }
  let title = "";
  const spaced = isSpace(text[i]);
  while (isSpace(text[i])) i += 1;
  const quote = text[i];
  if (spaced && (quote === '"' || quote === "'")) {
    const start = i + 1;
    for (i = start; i < to && text[i] !== quote; i += 1)
      if (text[i] === "\\") i += 1;
    if (i >= to) return null;
    title = text.slice(start, i);
    i += 1;
    while (isSpace(text[i])) i += 1;
  }
  if (text[i] !== ")" || i >= to) return null;
  return { textFrom: at + 1, textTo: close, target, title, end: i + 1 };
}

const UNDERLINES: readonly [string, string, string][] = [
  ["__", "__", "u"],
  ["~~", "~~", "s"],
  ["==", "==", "mark"],
  ["_", "_", "u"],
  ["<u>", "</u>", "u"],
];

/** The position of the closer of `opener` searched from `from`, or -1. */
function closerOf(
  text: string,
  opener: string,
  closer: string,
  from: number,
  to: number,
): number {
  const tag = opener === "<u>";
  for (let i = from; i < to;) {
    const c = text[i];
    if (c === "\\") {
      i += 2;
      continue;
    }
    if (c === "`") {
      const end = codeSpanEnd(text, i, to);
      i = end > 0 ? end : i + backtickRun(text, i);
      continue;
    }
    if (c === "$") {
      const end = mathEnd(text, i, to);
      if (end > 0) {
        i = end;
        continue;
      }
    }
    const address = addressEnd(text, i, to);
    if (address > 0) {
      i = address;
      continue;
    }
    const here = tag
      ? text.slice(i, i + closer.length).toLowerCase() === closer
      : text.startsWith(closer, i);
    if (here && i + closer.length <= to) {
      const first = closer[0];
      const touching =
        !tag && (text[i - 1] === first || text[i + closer.length] === first);
      if (!touching) return i;
      i += 1;
      continue;
    }
    i += 1;
  }
  return -1;
}

class Converter {
  constructor(
    private readonly text: string,
    private readonly source: boolean,
    private readonly emphasis: Map<number, Emphasis>,
    private readonly options: InlineOptions,
  ) {}

  convert(from: number, to: number, depth: number): string {
    const { text, source } = this;
    if (depth > MAX_DEPTH) return escapeHtml(text.slice(from, to));
    let out = "";
    for (let i = from; i < to;) {
      const c = text[i]!;
      const br = c === "<" ? BREAK.exec(text.slice(i, to)) : null;
      if (br) {
        out += `<br data-cell-break="" data-source="${escapeHtml(br[0])}">`;
        i += br[0].length;
        continue;
      }
      if (c === "\\" && i + 1 < to && ASCII_PUNCTUATION.test(text[i + 1]!)) {
        out += (source ? mark("\\") : "") + escapeHtml(text[i + 1]!);
        i += 2;
        continue;
      }
      const address = addressEnd(text, i, to);
      if (address > 0) {
        out += escapeHtml(text.slice(i, address));
        i = address;
        continue;
      }
      if (c === "`") {
        const run = backtickRun(text, i);
        const end = codeSpanEnd(text, i, to);
        if (end < 0) {
          out += escapeHtml(text.slice(i, i + run));
          i += run;
          continue;
        }
        const code = `<code spellcheck="false">${escapeHtml(text.slice(i + run, end - run))}</code>`;
        const ticks = text.slice(i, i + run);
        out += source ? mark(ticks) + code + mark(ticks) : code;
        i = end;
        continue;
      }
      if (c === "$") {
        const end = mathEnd(text, i, to);
        if (end > 0) {
          out += this.math(i, end);
          i = end;
          continue;
        }
      }
      if (c === "!" && text[i + 1] === "[") {
        const image = bracketed(text, i + 1, to);
        if (image) {
          out += this.image(i, image);
          i = image.end;
          continue;
        }
      }
      if (c === "[") {
        const link = bracketed(text, i, to);
        if (link) {
          out += this.link(link, depth);
          i = link.end;
          continue;
        }
      }
      const emphasis = c === "*" ? this.emphasis.get(i) : undefined;
      if (emphasis && emphasis.end <= to) {
        const { width, end } = emphasis;
        const tag = width === 2 ? "strong" : "em";
        const marker = text.slice(i, i + width);
        const inner = this.convert(i + width, end - width, depth + 1);
        out += source
          ? `<${tag}>${mark(marker)}${inner}${mark(marker)}</${tag}>`
          : `<${tag}>${inner}</${tag}>`;
        i = end;
        continue;
      }
      const underline = this.underline(i, to, depth);
      if (underline) {
        out += underline.html;
        i = underline.end;
        continue;
      }
      out += escapeHtml(c);
      i += 1;
    }
    return out;
  }

  private math(from: number, to: number): string {
    const { text } = this;
    const display = text[from + 1] === "$";
    const opener = display ? 2 : 1;
    const tex = text.slice(from + opener, to - opener);
    const dollars = display ? "$$" : "$";
    if (this.source) {
      const formula = `<span class="cm-math-source" spellcheck="false">${escapeHtml(tex)}</span>`;
      return mark(dollars) + formula + mark(dollars);
    }
    const katex = loadedKatex();
    if (!katex) drawPendingWhenKatexLoads();
    const html = katex ? texToHtml(katex, tex, display) : null;
    const pending = katex ? "" : ` ${PENDING}=""`;
    return (
      `<span class="cm-math" contenteditable="false"${pending} data-source="${escapeHtml(text.slice(from, to))}">` +
      `${html ?? escapeHtml(tex)}</span>`
    );
  }

  private image(bang: number, image: Bracketed): string {
    const { text } = this;
    const whole = text.slice(bang, image.end);
    const alt = decodeTarget(text.slice(image.textFrom, image.textTo));
    if (this.source) {
      return (
        mark("![") +
        escapeHtml(text.slice(image.textFrom, image.textTo)) +
        mark(text.slice(image.textTo, image.end))
      );
    }
    const allowed = allowedImageSource(decodeTarget(image.target));
    const src =
      allowed === null
        ? null
        : this.options.imageSource
          ? this.options.imageSource(allowed)
          : allowed;
    if (src === null) return escapeHtml(alt);
    const { title, width } = readImageTitle(decodeTarget(image.title));
    return (
      `<img src="${escapeHtml(src)}" alt="${escapeHtml(alt)}"` +
      (title ? ` title="${escapeHtml(title)}"` : "") +
      (width !== undefined ? ` width="${width}"` : "") +
      ` data-source="${escapeHtml(whole)}">`
    );
  }

  private link(link: Bracketed, depth: number): string {
    const inner = this.convert(link.textFrom, link.textTo, depth + 1);
    if (this.source) {
      return mark("[") + inner + mark(this.text.slice(link.textTo, link.end));
    }
    const href = allowedLinkTarget(decodeTarget(link.target));
    return href === null
      ? `<span>${inner}</span>`
      : `<a class="cm-link" href="${escapeHtml(href)}">${inner}</a>`;
  }

  private underline(i: number, to: number, depth: number) {
    const { text } = this;
    for (const [opener, closer, tag] of UNDERLINES) {
      const opens =
        opener === "<u>"
          ? text.slice(i, i + 3).toLowerCase() === "<u>"
          : text.startsWith(opener, i);
      if (!opens) continue;
      if (opener.length === 1 && text[i - 1] === opener) continue;
      const close = closerOf(text, opener, closer, i + opener.length, to);
      if (close <= i + opener.length) continue;
      const inner = this.convert(i + opener.length, close, depth + 1);
      const open = text.slice(i, i + opener.length);
      const shut = text.slice(close, close + closer.length);
      const attributes = tag === "u" ? ' class="cm-underline"' : "";
      const html = this.source
        ? `<${tag}${attributes}>${mark(open)}${inner}${mark(shut)}</${tag}>`
        : `<${tag}${attributes}>${inner}</${tag}>`;
      return { html, end: close + closer.length };
    }
    return null;
  }
}

/**
 * The HTML of one line of inline Markdown. Formulas are drawn with KaTeX
 * once it has loaded (callers that must have them await `loadKatex()`
 * first); until then they show their TeX.
 */
export function renderInline(
  text: string,
  sourceForm = false,
  options: InlineOptions = {},
): string {
  const converter = new Converter(
    text,
    sourceForm,
    asteriskEmphasis(text),
    options,
  );
  return converter.convert(0, text.length, 0);
}
