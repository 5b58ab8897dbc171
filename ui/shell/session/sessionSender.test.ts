import { describe, expect, it, vi } from "vitest";
import { createSessionAssembler, type SessionPiece } from "./sessionPieces";
import {
  createSessionSender,
  type SendReply,
  type SendRequest,
} from "./sessionSender";

const invokeWithPayload = vi.hoisted(() => vi.fn(async () => null));
vi.mock("../host/transport", () => ({
  invokeWithPayload,
  requestHeaders: () => ({ "X-Quillory-Window": "main" }),
}));

/** A worker that assembles like the real one; `answer` decides what the host says. */
function workerStandIn(answer: (body: string) => SendReply["result"]) {
  let assembler = createSessionAssembler();
  const requests: SendRequest[] = [];
  const worker = {
    onmessage: null as ((event: MessageEvent<SendReply>) => void) | null,
    onerror: null,
    terminate: vi.fn(),
    postMessage(request: SendRequest) {
      requests.push(request);
      const bytes = assembler.assemble(request.pieces);
      const result = bytes
        ? answer(new TextDecoder().decode(bytes))
        : "missing";
      const reply = (
        result === "failed" || result === "unreachable"
          ? { seq: request.seq, result, error: "Disk full (os error 28)" }
          : { seq: request.seq, result }
      ) as SendReply;
      queueMicrotask(() =>
        worker.onmessage?.({ data: reply } as MessageEvent<SendReply>),
      );
    },
  };
  const forget = () => (assembler = createSessionAssembler());
  return { worker, requests, forget };
}

const tab = (id: string, version: number, name: string): SessionPiece => ({
  id,
  version,
  part: vi.fn(() => ({ fields: { name } })),
});
const texts = (request: SendRequest) =>
  request.pieces.flatMap((piece) =>
    typeof piece !== "string" && piece.part !== undefined ? [piece.id] : [],
  );

describe("session sender", () => {
  it("hands the worker only the tabs that changed since it last had them", async () => {
    const bodies: string[] = [];
    const { worker, requests } = workerStandIn((body) => {
      bodies.push(body);
      return "ok";
    });
    const sender = createSessionSender(worker);
    await sender.send("/c/session.json", [
      "[",
      tab("a", 1, "A"),
      ",",
      tab("b", 1, "B"),
      "]",
    ]);
    const unchanged = tab("a", 1, "A");
    await sender.send("/c/session.json", [
      "[",
      unchanged,
      ",",
      tab("b", 2, "B2"),
      "]",
    ]);
    expect(requests.map(texts)).toEqual([["a", "b"], ["b"]]);
    expect((unchanged as { part: () => unknown }).part).not.toHaveBeenCalled();
    expect(bodies).toEqual([
      '[{"name":"A"},{"name":"B"}]',
      '[{"name":"A"},{"name":"B2"}]',
    ]);
  });

  it("sends every text again when the worker lost its parts", async () => {
    const { worker, requests, forget } = workerStandIn(() => "ok");
    const sender = createSessionSender(worker);
    await sender.send("/p", [tab("a", 1, "1")]);
    forget();
    await sender.send("/p", [tab("a", 1, "1")]);
    expect(requests.map(texts)).toEqual([["a"], [], ["a"]]);
  });

  it("rejects with the host's error, and writes from the page once the worker cannot reach the host", async () => {
    const failing = createSessionSender(workerStandIn(() => "failed").worker);
    await expect(failing.send("/p", ["{}"])).rejects.toBe(
      "Disk full (os error 28)",
    );

    const { worker } = workerStandIn(() => "unreachable");
    const sender = createSessionSender(worker);
    await sender.send("/p", ["[", tab("a", 1, "A"), "]"]);
    expect(worker.terminate).toHaveBeenCalled();
    const [command, args, key, bytes] = invokeWithPayload.mock.calls.at(
      -1,
    ) as unknown as [string, object, string, Uint8Array];
    expect([command, args, key]).toEqual([
      "write_text",
      { path: "/p" },
      "content",
    ]);
    expect(new TextDecoder().decode(bytes)).toBe('[{"name":"A"}]');
  });
});
