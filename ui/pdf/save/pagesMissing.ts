/**
 * A PDF canvas whose original pages cannot be found: it keeps its ink on
 * blank pages and is unbound from its file, so that no later save, manual
 * or automatic, writes blank pages over the PDF it came from.
 */
import type { TabRecord } from "../../shell/documents/tabRecord";
import { MISSING_SOURCE_MESSAGE } from "../format";

export const PAGES_MISSING_TITLE = "PDF pages missing";
export const PAGES_MISSING_MESSAGE = `${MISSING_SOURCE_MESSAGE} Your ink is kept on blank pages. Choose where to save it as a new canvas.`;

export function withPagesMissing(tab: TabRecord): TabRecord {
  const { fileIdentity: _file, changedOnDisk: _changed, ...rest } = tab;
  const spec = tab.canvas;
  return {
    ...rest,
    path: null,
    missing: false,
    canvas: {
      bg: "letter",
      pages: spec?.pages ?? 1,
      ...(spec?.w !== undefined && { w: spec.w }),
      ...(spec?.h !== undefined && { h: spec.h }),
    },
    // Unsaved from now on, whatever was saved before: its file is no longer its own.
    savedInkRev: tab.inkRev === -1 ? -2 : -1,
  };
}
