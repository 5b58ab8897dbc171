/**
 * Word documents from a note: the exported HTML body turned into native
 * WordprocessingML (paragraphs, runs, lists, tables, images, equations), so
 * that every word processor shows the content, not only Word.
 */
import { Document, Packer } from "docx";
import { htmlToContent } from "docx/html";
import { BASE_STYLE } from "./htmlDocument";
import { EXPORT_IMAGE_WIDTH } from "./htmlBody";

export interface WordOptions {
  /** The user's markup for the end of the head (styles are honoured). */
  readonly head?: string;
  /** The user's markup for the end of the body. */
  readonly body?: string;
}

/**
 * The body HTML as Word reads it: formulas keep only their MathML (which
 * becomes Word equations), not KaTeX's drawn copy of them.
 */
function wordHtml(bodyHtml: string): string {
  const doc = new DOMParser().parseFromString(bodyHtml, "text/html");
  for (const drawn of doc.querySelectorAll(".katex-html")) drawn.remove();
  return doc.body.innerHTML;
}

/** The `.docx` bytes of an exported body. */
export async function wordDocumentOf(
  title: string,
  bodyHtml: string,
  options: WordOptions = {},
): Promise<Uint8Array> {
  const html = `<html><head><style>${BASE_STYLE}</style>${options.head ?? ""}</head><body>${wordHtml(
    bodyHtml + (options.body ?? ""),
  )}</body></html>`;
  const children = htmlToContent(html, { maxImageWidth: EXPORT_IMAGE_WIDTH });
  const document = new Document({
    title,
    sections: [{ children: [...children] }],
  });
  return new Uint8Array(await Packer.toArrayBuffer(document));
}
