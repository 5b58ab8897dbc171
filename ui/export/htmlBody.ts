/**
 * The body of an exported HTML document from a note's Markdown. The
 * conversion is line based: blocks are recognised by their first characters,
 * and every paragraph, heading, list item, quote line and table cell goes
 * through the same inline renderer as the editor's table cells, with the
 * same link and image target checks. Nothing of the note's own markup is
 * copied through: raw HTML is shown as text, HTML tables are rebuilt.
 */
import { escapeHtml, renderInline } from "../editor/inlineMarkdown";
import type { Katex } from "../editor/katexLoader";
import { allowedImageSource } from "../editor/linkTargets";
import { texToHtml } from "../editor/mathRender";
import { convertHtmlTable } from "./htmlTable";
import type { NaturalSize } from "../editor/images/naturalSizes";
import {
  staticImageLayout,
  stickerBottom,
} from "../editor/images/staticLayout";
import { imagesOf } from "./markdownImages";

/** The width of the exported page's text column, for image layout. */
export const EXPORT_IMAGE_WIDTH = 732;

export interface BodyOptions {
  readonly katex: Katex;
  /** Natural sizes of images by their target as written, where measured. */
  readonly naturalSizes?: ReadonlyMap<string, NaturalSize>;
}

const MATH_TOKEN = "NDMATHTOKEN";
const IMAGE_TOKEN = "NDIMGTOKEN";
const PLACEHOLDER = /(NDMATHTOKEN|NDIMGTOKEN)(\d+)\1/g;
const FENCE = /^(```|~~~)\s*([^\s`~]*)\s*$/;
const WIKILINK = /\[\[([^[\]|\n]+)(?:\|([^[\]\n]*))?\]\]/g;
const HEADING = /^(#{1,6}) +(.*?)(?: +#+)? *$/;
const QUOTE = /^ {0,3}> ?(.*)$/;
const BULLET = /^\s*[-*+] +(.*)$/;
const NUMBERED = /^\s*\d+[.)] +(.*)$/;
const TASK = /^\[([ xX])\] (.*)$/;
const RULE = /^\s*---\s*$/;
const HTML_TABLE_START = /^ {0,3}<table/i;
const SIZE_COMMENT = /^\s*<!--\s*quillory-(?:cols|rows):/;
const DELIMITER_CELL = /^:?-{3,}:?$/;
const STICKER_REMAINS =
  /^\s*(?:>\s*)*(?:(?:[-*+]|\d+[.)])\s+)?(?:\[[ xX]\]\s*)?$/;

/** Replaces document links by their label, or their target without one. */
function flattenDocumentLinks(text: string): string {
  return text.replace(WIKILINK, (_, target: string, label?: string) =>
    label !== undefined && label.trim() !== "" ? label : target,
  );
}

/** Walks lines, telling for each whether it lies inside a fenced code block. */
function fenceStates(lines: readonly string[]): boolean[] {
  let open = false;
  return lines.map((line) => {
    if (FENCE.test(line)) {
      const was = open;
      open = !open;
      return was;
    }
    return open;
  });
}

/** Display math blocks replaced by placeholder lines; returns the new lines. */
function extractDisplayMath(
  lines: readonly string[],
  katex: Katex,
  blocks: string[],
): string[] {
  const inFence = fenceStates(lines);
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    if (!inFence[i] && !FENCE.test(line) && line.trim() === "$$") {
      let end = i + 1;
      while (end < lines.length && lines[end]!.trim() !== "$$") end += 1;
      if (end < lines.length) {
        const tex = lines.slice(i + 1, end).join("\n");
        const html = texToHtml(katex, tex, true) ?? escapeHtml(tex);
        out.push(`${MATH_TOKEN}${blocks.length}${MATH_TOKEN}`);
        blocks.push(`<div class="katex-block">${html}</div>`);
        i = end;
        continue;
      }
    }
    out.push(line);
  }
  return out;
}

interface Stickers {
  readonly html: string[];
  bottom: number;
}

/** Allowed images laid out as HTML: ordinary ones as placeholders, stickers collected. */
function extractImages(
  lines: readonly string[],
  sizes: ReadonlyMap<string, NaturalSize>,
  images: string[],
  stickers: Stickers,
): string[] {
  const inFence = fenceStates(lines);
  const out: string[] = [];
  lines.forEach((line, i) => {
    if (inFence[i] || FENCE.test(line) || !line.includes("![")) {
      out.push(line);
      return;
    }
    let result = "";
    let copied = 0;
    let hadSticker = false;
    for (const found of imagesOf(line)) {
      const src = allowedImageSource(found.target);
      if (src === null) continue;
      const attributes = found.record;
      const layout = staticImageLayout(
        attributes,
        sizes.get(found.target),
        EXPORT_IMAGE_WIDTH,
      );
      const title = attributes.title
        ? ` title="${escapeHtml(attributes.title)}"`
        : "";
      const html =
        `<span class="qy-img qy-img-${attributes.align}" style="${layout.outer}">` +
        `<span class="qy-img-frame" style="${layout.frame}">` +
        `<img src="${escapeHtml(src)}" alt="${escapeHtml(attributes.alt)}"${title} style="${layout.image}">` +
        `</span></span>`;
      result += line.slice(copied, found.from);
      copied = found.to;
      if (attributes.align === "sticker") {
        hadSticker = true;
        stickers.html.push(html);
        stickers.bottom = Math.max(
          stickers.bottom,
          stickerBottom(layout, attributes.rotate),
        );
      } else {
        result += `${IMAGE_TOKEN}${images.length}${IMAGE_TOKEN}`;
        images.push(html);
      }
    }
    result += line.slice(copied);
    if (hadSticker && STICKER_REMAINS.test(result)) return;
    out.push(result);
  });
  return out;
}

/** Splits a pipe-table row into its cells; `\|` is a literal bar. */
function pipeCells(line: string): string[] {
  let row = line.trim();
  if (row.startsWith("|")) row = row.slice(1);
  if (row.endsWith("|") && !row.endsWith("\\|")) row = row.slice(0, -1);
  const cells: string[] = [];
  let cell = "";
  for (let i = 0; i < row.length; i++) {
    if (row[i] === "\\" && row[i + 1] === "|") {
      cell += "|";
      i += 1;
    } else if (row[i] === "|") {
      cells.push(cell.trim());
      cell = "";
    } else cell += row[i];
  }
  cells.push(cell.trim());
  return cells;
}

function isDelimiterRow(line: string | undefined): boolean {
  if (line === undefined || !line.trim().startsWith("|")) return false;
  const cells = pipeCells(line);
  return cells.length >= 2 && cells.every((cell) => DELIMITER_CELL.test(cell));
}

type ListKind = "ul" | "ol";

/** The block conversion of step 4: one pass over the prepared lines. */
function convertLines(lines: readonly string[]): string {
  const out: string[] = [];
  let paragraph: string[] = [];
  let quote: string[] = [];
  let list: { kind: ListKind; items: string[] } | null = null;

  const closeParagraph = () => {
    if (paragraph.length) out.push(`<p>${paragraph.join("<br>\n")}</p>`);
    paragraph = [];
  };
  const closeQuote = () => {
    if (quote.length)
      out.push(`<blockquote>${quote.join("<br>")}</blockquote>`);
    quote = [];
  };
  const closeList = () => {
    if (list) out.push(`<${list.kind}>${list.items.join("")}</${list.kind}>`);
    list = null;
  };
  const closeAll = () => {
    closeParagraph();
    closeQuote();
    closeList();
  };
  const inline = (text: string) => renderInline(text);

  let previousHeading = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const heading = HEADING.exec(line);
    const wasHeading = previousHeading;
    previousHeading = heading !== null;

    const fence = FENCE.exec(line);
    if (fence) {
      closeAll();
      const info = fence[2] ?? "";
      let end = i + 1;
      while (end < lines.length && !FENCE.test(lines[end]!)) end += 1;
      const code = escapeHtml(lines.slice(i + 1, end).join("\n"));
      const closed = end < lines.length;
      const attribute =
        closed && info !== "" ? ` class="language-${escapeHtml(info)}"` : "";
      out.push(`<pre><code${attribute}>${code}</code></pre>`);
      i = end;
      previousHeading = false;
      continue;
    }

    if (HTML_TABLE_START.test(line)) {
      let end = i;
      while (
        end < lines.length &&
        lines[end]!.trim() !== "" &&
        !/<\/table>/i.test(lines[end]!)
      )
        end += 1;
      const last =
        end < lines.length && lines[end]!.trim() !== "" ? end : end - 1;
      const table = convertHtmlTable(
        lines.slice(i, last + 1).join("\n"),
        inline,
      );
      if (table !== null) {
        closeAll();
        out.push(table);
        i = last;
        if (SIZE_COMMENT.test(lines[i + 1] ?? "")) i += 1;
        continue;
      }
    }

    if (line.startsWith("|") && isDelimiterRow(lines[i + 1])) {
      closeAll();
      const header = pipeCells(line);
      const columns = header.length;
      const row = (cells: string[], tag: "th" | "td") =>
        `<tr>${Array.from(
          { length: columns },
          (_, c) => `<${tag}>${inline(cells[c] ?? "")}</${tag}>`,
        ).join("")}</tr>`;
      const rows = [row(header, "th")];
      let end = i + 2;
      while (end < lines.length && lines[end]!.startsWith("|")) {
        rows.push(row(pipeCells(lines[end]!), "td"));
        end += 1;
      }
      out.push(`<table>\n${rows.join("\n")}\n</table>`);
      i = end - 1;
      continue;
    }

    if (new RegExp(`^${MATH_TOKEN}\\d+${MATH_TOKEN}$`).test(line)) {
      closeAll();
      out.push(line);
      continue;
    }

    if (heading) {
      closeAll();
      const level = heading[1]!.length;
      const tight = wasHeading ? ' class="qy-tight"' : "";
      out.push(`<h${level}${tight}>${inline(heading[2] ?? "")}</h${level}>`);
      continue;
    }

    const quoted = QUOTE.exec(line);
    if (quoted) {
      closeParagraph();
      closeList();
      quote.push(inline(quoted[1] ?? ""));
      continue;
    }

    const bullet = BULLET.exec(line);
    const numbered = bullet ? null : NUMBERED.exec(line);
    if (bullet || numbered) {
      const kind: ListKind = bullet ? "ul" : "ol";
      closeParagraph();
      closeQuote();
      if (list && list.kind !== kind) closeList();
      list ??= { kind, items: [] };
      const text = (bullet ?? numbered)![1] ?? "";
      const task = TASK.exec(text);
      list.items.push(
        task
          ? `<li style="list-style:none;margin-left:-1.3em"><input type="checkbox" disabled${
              task[1] === " " ? "" : " checked"
            }> ${inline(task[2] ?? "")}</li>`
          : `<li>${inline(text)}</li>`,
      );
      continue;
    }

    if (RULE.test(line)) {
      closeAll();
      out.push("<hr>");
      continue;
    }

    if (line.trim() === "") {
      closeAll();
      continue;
    }

    closeQuote();
    closeList();
    paragraph.push(inline(line));
  }
  closeAll();
  return out.join("\n");
}

/**
 * The exported body: the converted blocks inside `div.qy-doc`, stickers
 * after them. Formulas need KaTeX loaded (`options.katex`).
 */
export function markdownToHtmlBody(
  markdown: string,
  options: BodyOptions,
): string {
  const mathBlocks: string[] = [];
  const images: string[] = [];
  const stickers: Stickers = { html: [], bottom: 0 };
  const text = flattenDocumentLinks(markdown.replace(/\r\n?/g, "\n"));
  let lines = text.split("\n");
  lines = extractDisplayMath(lines, options.katex, mathBlocks);
  lines = extractImages(
    lines,
    options.naturalSizes ?? new Map(),
    images,
    stickers,
  );
  const body = convertLines(lines).replace(
    PLACEHOLDER,
    (token, kind: string, n: string) =>
      (kind === MATH_TOKEN ? mathBlocks : images)[Number(n)] ?? token,
  );
  const minHeight = stickers.html.length
    ? ` style="min-height:${Math.ceil(stickers.bottom + 16)}px"`
    : "";
  return `<div class="qy-doc"${minHeight}>\n${body}\n${stickers.html.join("")}</div>`;
}
