import { describe, expect, it, vi } from "vitest";
import { createSessionAssembler, type SessionPiece } from "./sessionPieces";
import {
  createSessionSender,
  type SendReply,
  type SendRequest,
  type SessionWrite,
  type TextsPiece,
} from "./sessionSender";
import { runSteps, type StepHost } from "./sessionSteps";

const invokeWithPayload = vi.hoisted(() => vi.fn(async () => null));
const invoke = vi.hoisted(() => vi.fn(async () => null));
vi.mock("../host/transport", () => ({
  invoke,
  invokeWithPayload,
  requestHeaders: () => ({ "X-Quillory-Window": "main" }),
  transferEndpoint: async () => null,
}));

const place = { session: "/c/session.json", textsFolder: "/c/session-texts" };

/** A worker that runs the steps like the real one, against files in a map; `fail` names a path whose write fails. */
function workerStandIn(
  files: Map<string, string>,
  fail?: (path: string) => "failed" | "unreachable" | null,
) {
  let assembler = createSessionAssembler();
  const requests: SendRequest[] = [];
  const host: StepHost = {
    async write(path, body) {
      const failure = fail?.(path);
      if (failure)
        throw {
          unreachable: failure === "unreachable",
          error: "Disk full (os error 28)",
        };
      files.set(path, new TextDecoder().decode(body));
    },
    async remove(path) {
      files.delete(path);
    },
  };
  const worker = {
    onmessage: null as ((event: MessageEvent<SendReply>) => void) | null,
    onerror: null,
    terminate: vi.fn(),
    postMessage(request: SendRequest) {
      requests.push(request);
      void runSteps(request.steps, host, assembler).then((outcome) =>
        worker.onmessage?.({
          data: { seq: request.seq, outcome },
        } as MessageEvent<SendReply>),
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
/** A tab whose ink is the segments: literal text, or `key=text` for a keyed text. */
const inkTab = (id: string, version: number, ink: string[]): SessionPiece => ({
  id,
  version,
  part: () => ({
    fields: { id },
    ink: ink.map((segment) => {
      const [key, text] = segment.split("=");
      return text === undefined ? segment : { key: key!, text };
    }),
  }),
});
const inkTexts = (request: SendRequest) =>
  request.steps.flatMap((step) =>
    step.kind === "session"
      ? step.pieces.flatMap((piece) =>
          typeof piece === "string"
            ? []
            : (piece.part?.ink ?? []).flatMap((segment) =>
                typeof segment !== "string" && segment.text !== undefined
                  ? [segment.text]
                  : [],
              ),
        )
      : [],
  );
const texts = (name: string, version: number, content: string): TextsPiece => ({
  name,
  version,
  texts: vi.fn(() => ({ content, saved: "" })),
});
const write = (
  pieces: SessionPiece[],
  files: TextsPiece[] = [],
): SessionWrite => ({ pieces, texts: files });
const parts = (request: SendRequest) =>
  request.steps.flatMap((step) =>
    step.kind === "session"
      ? step.pieces.flatMap((piece) =>
          typeof piece !== "string" && piece.part !== undefined
            ? [piece.id]
            : [],
        )
      : [],
  );
const kinds = (request: SendRequest) =>
  request.steps.map((step) => `${step.kind} ${step.path.split("/").pop()}`);

describe("session sender", () => {
  it("hands over only the tab parts and texts that changed, texts first, and removes texts no tab needs", async () => {
    const files = new Map<string, string>();
    const { worker, requests } = workerStandIn(files);
    const sender = createSessionSender(worker, async () => [
      "/c/session-texts/orphan.json",
    ]);
    await sender.send(
      place,
      write(
        ["[", tab("a", 1, "A"), ",", tab("b", 1, "B"), "]"],
        [texts("a.json", 1, "big a")],
      ),
    );
    const unchanged = tab("a", 1, "A");
    const same = texts("a.json", 1, "big a");
    await sender.send(
      place,
      write(
        ["[", unchanged, ",", tab("b", 2, "B2"), "]"],
        [same, texts("b.json", 3, "b")],
      ),
    );
    await sender.send(
      place,
      write(["[", tab("b", 2, "B2"), "]"], [texts("b.json", 3, "b")]),
    );

    expect(requests.map(kinds)).toEqual([
      ["texts a.json", "session session.json", "remove orphan.json"],
      ["texts b.json", "session session.json"],
      ["session session.json", "remove a.json"],
    ]);
    expect(requests.map(parts)).toEqual([["a", "b"], ["b"], []]);
    expect((unchanged as { part: () => unknown }).part).not.toHaveBeenCalled();
    expect(same.texts).not.toHaveBeenCalled();
    expect([...files.keys()].sort()).toEqual([
      "/c/session-texts/b.json",
      "/c/session.json",
    ]);
    expect(files.get("/c/session.json")).toBe('[{"name":"B2"}]');
    expect(JSON.parse(files.get("/c/session-texts/b.json")!)).toEqual({
      content: "b",
      saved: "",
    });
  });

  it("sends every part again when the worker lost its parts", async () => {
    const { worker, requests, forget } = workerStandIn(new Map());
    const sender = createSessionSender(worker, async () => []);
    await sender.send(place, write([tab("a", 1, "1")]));
    forget();
    await sender.send(place, write([tab("a", 1, "1")]));
    expect(requests.map(parts)).toEqual([["a"], [], ["a"]]);
  });

  it("hands over only the ink texts the worker lacks, and all of them once it lost them", async () => {
    const files = new Map<string, string>();
    const { worker, requests, forget } = workerStandIn(files);
    const sender = createSessionSender(worker, async () => []);
    const ink = ["[", "a=1", ",", "b=2", ",", "a=1", "]"];
    await sender.send(place, write([inkTab("t", 1, ink)]));
    const grown = [...ink.slice(0, -1), ",", "c=3", "]"];
    await sender.send(place, write([inkTab("t", 2, grown)]));
    expect(files.get("/c/session.json")).toBe('{"id":"t","ink":[1,2,1,3]}');
    forget();
    await sender.send(place, write([inkTab("t", 3, grown)]));
    expect(files.get("/c/session.json")).toBe('{"id":"t","ink":[1,2,1,3]}');
    expect(requests.map(inkTexts)).toEqual([
      ["1", "2"],
      ["3"],
      [],
      ["1", "2", "3"],
    ]);
  });

  it("rewrites texts whose write failed, and rejects with the host's error", async () => {
    const files = new Map<string, string>();
    let failing = true;
    const { worker, requests } = workerStandIn(files, (path) =>
      failing && path.endsWith("session.json") ? "failed" : null,
    );
    const sender = createSessionSender(worker, async () => []);
    await expect(
      sender.send(place, write(["{}"], [texts("a.json", 1, "A")])),
    ).rejects.toBe("Disk full (os error 28)");
    failing = false;
    await sender.send(place, write(["{}"], [texts("a.json", 1, "A")]));
    // The texts were written before the session failed: only the session goes again.
    expect(requests.map(kinds)).toEqual([
      ["texts a.json", "session session.json"],
      ["session session.json"],
    ]);
  });

  it("writes from the page once the worker cannot reach the host", async () => {
    const { worker } = workerStandIn(new Map(), () => "unreachable");
    const sender = createSessionSender(worker, async () => []);
    await sender.send(
      place,
      write([
        "[",
        tab("a", 1, "A"),
        ",",
        inkTab("b", 1, ["[", "k=1", "]"]),
        "]",
      ]),
    );
    expect(worker.terminate).toHaveBeenCalled();
    const [command, args, key, bytes] = invokeWithPayload.mock.calls.at(
      -1,
    ) as unknown as [string, object, string, Uint8Array];
    expect([command, args, key]).toEqual([
      "write_text",
      { path: "/c/session.json" },
      "content",
    ]);
    expect(new TextDecoder().decode(bytes)).toBe(
      '[{"name":"A"},{"id":"b","ink":[1]}]',
    );
  });
});
