/** A PDF file opened into a new canvas tab. */
import { readBinary } from "../../shell/host/bridge";
import { createTab, type TabRecord } from "../../shell/documents/tabRecord";
import { importCanvasPdf } from "./importCanvasPdf";

export async function pdfTab(
  path: string,
  title: string,
  fields: Partial<TabRecord>,
): Promise<TabRecord> {
  const { canvas, ink } = await importCanvasPdf(await readBinary(path));
  return createTab({ ...fields, path, title, format: "canvas", canvas, ink });
}
