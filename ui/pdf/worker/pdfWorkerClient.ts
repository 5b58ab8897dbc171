/**
 * Running PDF work in the PDF worker: one worker for the window, started on
 * first use, each request answered by id, and ended when it has had nothing
 * to do for a while (a save leaves caches of every stroke's path behind).
 * Bytes travel as transferred buffers, never copied into the page's heap
 * twice.
 */
import { LockedPdf, MissingPdfSource } from "../format";
import type { ReadPdf } from "../open/readCanvasPdf";
import type { CanvasPdfJob } from "../save/buildCanvasPdf";
import type { WorkerReply, WorkerRequest } from "./protocol";

type Pending = {
  resolve(reply: Extract<WorkerReply, { ok: true }>): void;
  reject(error: Error): void;
};

let worker: Worker | null = null;
let nextId = 1;
const pending = new Map<number, Pending>();
/** How long an idle worker is kept for the next request. */
export const WORKER_IDLE_MS = 30_000;
let idleTimer: ReturnType<typeof setTimeout> | null = null;

function endWhenIdle(): void {
  if (pending.size > 0 || !worker) return;
  const idle = worker;
  idleTimer = setTimeout(() => {
    idleTimer = null;
    if (pending.size > 0 || worker !== idle) return;
    idle.terminate();
    worker = null;
  }, WORKER_IDLE_MS);
}

function failure(name: string, message: string): Error {
  if (name === "LockedPdf") return new LockedPdf();
  if (name === "MissingPdfSource") return new MissingPdfSource();
  return new Error(message);
}

function started(): Worker {
  if (worker) return worker;
  const created = new Worker(new URL("./pdfWorker.ts", import.meta.url), {
    type: "module",
    name: "pdf",
  });
  created.onmessage = (event: MessageEvent<WorkerReply>) => {
    const reply = event.data;
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.ok) waiting.resolve(reply);
    else waiting.reject(failure(reply.name, reply.message));
    endWhenIdle();
  };
  created.onerror = (event) => {
    // A worker that failed to load fails everything asked of it; the next request starts a new one.
    event.preventDefault();
    for (const waiting of pending.values())
      waiting.reject(
        new Error(
          `The PDF worker stopped: ${event.message || "it could not start"}`,
        ),
      );
    pending.clear();
    created.terminate();
    if (worker === created) worker = null;
  };
  worker = created;
  return created;
}

type Request = WorkerRequest extends infer R
  ? R extends WorkerRequest
    ? Omit<R, "id">
    : never
  : never;

function ask(
  request: Request,
  transfer: Transferable[],
): Promise<Extract<WorkerReply, { ok: true }>> {
  const id = nextId++;
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    started().postMessage({ ...request, id } as WorkerRequest, transfer);
  });
}

/** The PDF of a canvas. */
export async function buildInWorker(job: CanvasPdfJob): Promise<Uint8Array> {
  return (await ask({ op: "build", job }, [])).bytes;
}

/** Reads PDF bytes; the bytes are moved to the worker and come back with the answer. */
export async function readInWorker(
  bytes: Uint8Array,
): Promise<{ read: ReadPdf; bytes: Uint8Array }> {
  const reply = await ask({ op: "read", bytes }, [bytes.buffer]);
  return { read: reply.read!, bytes: reply.bytes };
}
