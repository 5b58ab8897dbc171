/**
 * Sends session writes to the host. Where the page can start a worker, the
 * worker assembles and uploads them (see sessionSender.worker); the page then
 * only serialises the tabs that changed. Without a worker, or once a worker
 * cannot reach the host, the page assembles and sends them itself.
 */
import { invokeWithPayload, requestHeaders } from "../host/transport";
import {
  createSessionAssembler,
  type SentPiece,
  type SessionAssembler,
  type SessionPiece,
} from "./sessionPieces";

export interface SendRequest {
  readonly seq: number;
  readonly path: string;
  readonly headers: Record<string, string>;
  readonly pieces: readonly SentPiece[];
}

export type SendReply =
  | { readonly seq: number; readonly result: "ok" | "missing" }
  | {
      readonly seq: number;
      readonly result: "failed" | "unreachable";
      readonly error: string;
    };

export interface SessionSender {
  /** Replaces the file at `path` with the pieces; rejects with the host's error. */
  send(path: string, pieces: readonly SessionPiece[]): Promise<void>;
}

type WorkerLike = Pick<Worker, "postMessage" | "terminate"> & {
  onmessage: ((event: MessageEvent<SendReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
};

function startWorker(): WorkerLike | null {
  if (typeof Worker !== "function") return null;
  try {
    return new Worker(new URL("./sessionSender.worker.ts", import.meta.url), {
      type: "module",
    });
  } catch (error) {
    console.error("Session worker unavailable", error);
    return null;
  }
}

export function createSessionSender(
  worker: WorkerLike | null = startWorker(),
): SessionSender {
  let pageAssembler: SessionAssembler | null = null;
  // The tab versions the worker was given, as far as the page knows.
  const given = new Map<string, number>();
  const waiting = new Map<number, (reply: SendReply) => void>();
  let seq = 0;

  function unreachable(error: string) {
    for (const [id, resolve] of waiting)
      resolve({ seq: id, result: "unreachable", error });
    waiting.clear();
  }

  if (worker) {
    worker.onmessage = (event) => {
      waiting.get(event.data.seq)?.(event.data);
      waiting.delete(event.data.seq);
    };
    worker.onerror = () => unreachable("the session worker stopped");
  }

  function viaWorker(
    target: WorkerLike,
    path: string,
    pieces: readonly SessionPiece[],
    everything: boolean,
  ): Promise<SendReply> {
    const present = new Set<string>();
    const sent = pieces.map((piece): SentPiece => {
      if (typeof piece === "string") return piece;
      present.add(piece.id);
      const known = !everything && given.get(piece.id) === piece.version;
      given.set(piece.id, piece.version);
      return known
        ? { id: piece.id, version: piece.version }
        : { id: piece.id, version: piece.version, part: piece.part() };
    });
    for (const id of given.keys()) if (!present.has(id)) given.delete(id);
    const request: SendRequest = {
      seq: ++seq,
      path,
      headers: requestHeaders(),
      pieces: sent,
    };
    return new Promise((resolve) => {
      waiting.set(request.seq, resolve);
      target.postMessage(request);
    });
  }

  async function fromPage(
    path: string,
    pieces: readonly SessionPiece[],
  ): Promise<void> {
    pageAssembler ??= createSessionAssembler();
    const bytes = pageAssembler.assemble(pieces)!;
    await invokeWithPayload("write_text", { path }, "content", bytes);
  }

  return {
    async send(path, pieces) {
      if (!worker) return fromPage(path, pieces);
      let reply = await viaWorker(worker, path, pieces, false);
      if (reply.result === "missing")
        reply = await viaWorker(worker, path, pieces, true);
      if (reply.result === "ok") return;
      if (reply.result === "failed") throw reply.error;
      console.error("Session worker cannot reach the host", reply);
      worker.terminate();
      worker = null;
      given.clear();
      return fromPage(path, pieces);
    },
  };
}
