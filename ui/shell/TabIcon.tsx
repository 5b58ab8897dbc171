/** The file-type icon of a tab, drawn in the current text colour. */
import type { TabRecord } from "./documents/tabRecord";
import { extensionOf } from "./documents/fileNames";

export type IconKind = "markdown" | "text" | "code" | "canvas" | "pdfbuild";

function iconKind(tab: TabRecord): IconKind {
  if (tab.format === "pdfbuild") return "pdfbuild";
  if (tab.format === "canvas") return "canvas";
  if (tab.format === "code") return "code";
  if (tab.format === "txt" || extensionOf(tab.title) === "txt") return "text";
  return "markdown";
}

const GLYPHS: Record<IconKind, string> = {
  markdown:
    "M2 12V4h1.6L6 7.2 8.4 4H10v8H8.4V6.6L6 9.6 3.6 6.6V12zM11.5 8.5h1.5V4h1.4v4.5H16L13.7 11.6z",
  text: "M3 2h7l3 3v9H3zM5 7h6v1H5zm0 2h6v1H5zm0 2h4v1H5z",
  code: "M5.7 4.3 1.9 8l3.8 3.7-1 1L0 8l4.7-4.7zm4.6 0 1-1L16 8l-4.7 4.7-1-1L14.1 8z",
  canvas: "M11.9 1.5 14.5 4.1 5.6 13H3v-2.6zM2 14.5h12V16H2z",
  pdfbuild: "M2 3h8v10H2zm4-2h8v10h-1.5V2.5H6z",
};

export function TabIcon({ tab }: { tab: TabRecord }) {
  return <FileKindIcon kind={iconKind(tab)} />;
}

/** The icon of a kind of file, as tabs and the recent-files menu draw it. */
export function FileKindIcon({ kind }: { kind: IconKind }) {
  const shadow = kind === "markdown" ? "" : " qy-icon-shadow";
  return (
    <svg
      className={`qy-tab-icon${shadow}`}
      data-kind={kind}
      viewBox="0 0 16 16"
      aria-hidden="true"
    >
      <path d={GLYPHS[kind]} fill="currentColor" />
    </svg>
  );
}
