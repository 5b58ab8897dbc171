/**
 * HTML tables written into a note, as exported HTML shows them: read by the
 * table editor's own reader and written again by its HTML form, so no
 * attribute, handler or element of the note's own markup reaches the
 * exported file; only cells, spans and alignments do.
 */
import { readHtmlTable, writeHtmlTable } from "../editor/tables";

/**
 * The normalised form of an HTML table's source, its cells converted by
 * `inline`, or null when the source holds no table the table editor can read.
 */
export function convertHtmlTable(
  source: string,
  inline: (text: string) => string,
): string | null {
  const model = readHtmlTable(source);
  return model ? writeHtmlTable(model, inline) : null;
}
