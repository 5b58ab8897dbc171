/**
 * Saving a canvas tab as a PDF: the page gathers what the worker needs (the
 * written history, kept as text between saves, and the source of a PDF
 * canvas) and gets the bytes back, refusing a file the host could not read
 * again.
 */
import { paperIsDark } from "../../canvas/canvasPaper";
import { emptyInk } from "../../ink/model";
import { serializeInkJson } from "../../ink/serialize";
import type { CanvasSpec, InkHistory } from "../../ink/types";
import {
  LockedPdf,
  MAX_FILE_BYTES,
  MissingPdfSource,
  tooLargeMessage,
} from "../format";
import { getSource, loadSource } from "../sources";
import { buildInWorker } from "../worker/pdfWorkerClient";
import { roughTile } from "./roughTile";

export interface ExportedTab {
  readonly title: string;
  readonly path: string | null;
  readonly canvas?: CanvasSpec;
  readonly ink?: InkHistory;
}

const INFINITE: CanvasSpec = { bg: "infinite", pages: 1 };

async function sourceOf(
  spec: CanvasSpec,
  path: string | null,
): Promise<Uint8Array | undefined> {
  if (spec.bg !== "pdf") return undefined;
  if (spec.pdf?.locked) throw new LockedPdf();
  if (!spec.pdf) throw new MissingPdfSource();
  const bytes =
    getSource(spec.pdf.id) ??
    (await loadSource(spec.pdf.id, path).catch(() => undefined));
  if (!bytes) throw new MissingPdfSource();
  return bytes;
}

export async function exportCanvasPdf(
  tab: ExportedTab,
  appDark: boolean,
): Promise<Uint8Array> {
  const spec = tab.canvas ?? INFINITE;
  const ink = tab.ink ?? emptyInk();
  const source = await sourceOf(spec, tab.path);
  // The canvas view is loaded with the first canvas shown; saving does not pull it in before.
  const { inkAdaptation } = await import("../../canvas/CanvasView");
  const bytes = await buildInWorker({
    title: tab.title,
    spec,
    inkJson: serializeInkJson(ink),
    ...(source && { source }),
    ...(spec.bg === "rough" && { roughTile: await roughTile() }),
    paperDark: paperIsDark(spec, appDark),
    screenAdapts: inkAdaptation(spec, appDark) !== null,
  });
  if (bytes.byteLength > MAX_FILE_BYTES)
    throw new Error(tooLargeMessage(bytes.byteLength));
  return bytes;
}
