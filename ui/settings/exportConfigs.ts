/**
 * Named export configurations. Until the user edits the list it reads as the
 * two built-in ones made from the flat export keys, which stay the only keys
 * the exporters read.
 */
import type { ExportConfig, Settings } from "./defaults";

export function exportConfigsOf(settings: Settings): readonly ExportConfig[] {
  if (settings.exportConfigs) return settings.exportConfigs;
  const page = {
    orientation: settings.exportPdfOrientation,
    pageSize: settings.exportPdfPageSize,
    margins: settings.exportPdfMargins,
  };
  return [
    { id: "pdf", name: "PDF", format: "pdf", ...page, head: "", body: "" },
    {
      id: "html",
      name: "HTML",
      format: "html",
      ...page,
      head: settings.exportHtmlHead,
      body: settings.exportHtmlBody,
    },
  ];
}

/** The settings change that stores `configs` and mirrors the first of each format into the flat keys. */
export function exportConfigsPatch(
  configs: readonly ExportConfig[],
): Partial<Settings> {
  const pdf = configs.find((config) => config.format === "pdf");
  const html = configs.find((config) => config.format === "html");
  return {
    exportConfigs: configs,
    ...(pdf && {
      exportPdfOrientation: pdf.orientation,
      exportPdfPageSize: pdf.pageSize,
      exportPdfMargins: pdf.margins,
    }),
    ...(html && { exportHtmlHead: html.head, exportHtmlBody: html.body }),
  };
}

export function newExportConfig(
  name: string,
  format: "pdf" | "html",
  now: number = Date.now(),
): ExportConfig {
  return {
    id: `cfg-${now.toString(36)}`,
    name,
    format,
    orientation: "portrait",
    pageSize: "A4",
    margins: "normal",
    head: "",
    body: "",
  };
}
