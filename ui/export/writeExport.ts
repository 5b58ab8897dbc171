/**
 * The export writers: a note's Markdown written to another format. Each
 * writes a second file and never touches the tab.
 */
import { showMessage } from "../controls/messages";
import type { Settings } from "../settings/defaults";
import {
  inlineLocalImages,
  writeBinary,
  writeText,
} from "../shell/host/bridge";
import { buildHtmlDocument, exportedBody } from "./htmlDocument";
import { printToPdf } from "./pdfExport";
import { markdownToRtf } from "./rtf";

export interface ExportedTab {
  readonly path: string | null;
  readonly title: string;
  readonly content: string;
}

export const LAYOUT_NOTICE_TITLE = "PDF may be incomplete";
export const LAYOUT_NOTICE =
  "The page layout was still changing after 20 seconds, so the PDF was printed as it was then. Some pages may be incomplete.";

/** Extensions whose files are conversions of the Markdown. */
export const CONVERSIONS = ["pdf", "html", "htm", "docx", "rtf"];

/** The title without its last extension: "Notes.md" gives "Notes". */
export function titleStem(title: string): string {
  const dot = title.lastIndexOf(".");
  return dot > 0 ? title.slice(0, dot) : title;
}

/**
 * Writes `tab` to `target` in the format of `extension`: a conversion for
 * the five conversion extensions, the Markdown unchanged for anything else.
 */
export async function writeExport(
  tab: ExportedTab,
  target: string,
  extension: string,
  settings: Settings,
): Promise<void> {
  switch (extension) {
    case "pdf": {
      const { settled } = await printToPdf(
        tab.content,
        tab.path,
        settings,
        target,
      );
      if (!settled)
        void showMessage(LAYOUT_NOTICE_TITLE, LAYOUT_NOTICE, "warning");
      return;
    }
    case "html":
    case "htm": {
      const markdown = await inlineLocalImages(tab.content, tab.path);
      const html = await buildHtmlDocument(titleStem(tab.title), markdown, {
        head: settings.exportHtmlHead,
        body: settings.exportHtmlBody,
      });
      await writeText(target, html);
      return;
    }
    case "docx": {
      const markdown = await inlineLocalImages(tab.content, tab.path);
      // The Word writer is large and rarely used: loaded on first use.
      const { wordDocumentOf } = await import("./wordDocument");
      const bytes = await wordDocumentOf(
        titleStem(tab.title),
        await exportedBody(markdown),
        { head: settings.exportHtmlHead, body: settings.exportHtmlBody },
      );
      await writeBinary(target, bytes);
      return;
    }
    case "rtf":
      await writeText(target, markdownToRtf(tab.content));
      return;
    default:
      await writeText(target, tab.content);
  }
}
