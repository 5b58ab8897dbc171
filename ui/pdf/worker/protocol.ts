/** Messages between the page and the PDF worker. */
import type { ReadPdf } from "../open/readCanvasPdf";
import type { CanvasPdfJob } from "../save/buildCanvasPdf";

export type WorkerRequest =
  | { readonly id: number; readonly op: "build"; readonly job: CanvasPdfJob }
  | { readonly id: number; readonly op: "read"; readonly bytes: Uint8Array };

export type WorkerReply =
  | {
      readonly id: number;
      readonly ok: true;
      readonly bytes: Uint8Array;
      readonly read?: ReadPdf;
    }
  | {
      readonly id: number;
      readonly ok: false;
      readonly name: string;
      readonly message: string;
    };
