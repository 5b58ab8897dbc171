/** The PDF worker: writing and reading canvas PDFs away from the page's thread. */
import { buildCanvasPdf } from "../save/buildCanvasPdf";
import { readCanvasPdf } from "../open/readCanvasPdf";
import type { WorkerReply, WorkerRequest } from "./protocol";

interface WorkerScope {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: WorkerReply, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

async function answer(
  request: WorkerRequest,
): Promise<[WorkerReply, Transferable[]]> {
  if (request.op === "build") {
    const bytes = await buildCanvasPdf(request.job);
    return [{ id: request.id, ok: true, bytes }, [bytes.buffer]];
  }
  const read = await readCanvasPdf(request.bytes);
  const moved: Transferable[] = [request.bytes.buffer];
  if (
    read.kind === "canvas" &&
    read.source &&
    read.source.buffer !== request.bytes.buffer
  ) {
    const source = read.source.slice();
    return [
      {
        id: request.id,
        ok: true,
        read: { ...read, source },
        bytes: request.bytes,
      },
      [...moved, source.buffer],
    ];
  }
  return [{ id: request.id, ok: true, read, bytes: request.bytes }, moved];
}

scope.onmessage = (event: MessageEvent<WorkerRequest>) => {
  answer(event.data).then(
    ([reply, transfer]) => scope.postMessage(reply, transfer),
    (error: unknown) =>
      scope.postMessage({
        id: event.data.id,
        ok: false,
        name: error instanceof Error ? error.name : "Error",
        message: error instanceof Error ? error.message : String(error),
      } satisfies WorkerReply),
  );
};
