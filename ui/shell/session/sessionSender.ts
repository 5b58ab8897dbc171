/**
 * Sends session writes to the host. Where the page can start a worker, the
 * worker serialises and uploads them (see sessionSender.worker); the page
 * hands over only the tab parts and texts that changed. Without a worker, or
 * once a worker cannot reach the host, the page runs the same steps itself.
 * The sender knows which texts files are on disk, so each is written once
 * per change and removed once no tab needs it.
 */
import type { Endpoint } from "../host/endpoint";
import {
  invoke,
  invokeWithPayload,
  requestHeaders,
  transferEndpoint,
} from "../host/transport";
import {
  createSessionAssembler,
  sentInkSegments,
  type SentPiece,
  type SentTabPart,
  type SessionAssembler,
  type SessionPiece,
  type TabPart,
} from "./sessionPieces";
import {
  runSteps,
  type SessionStep,
  type StepHost,
  type StepsOutcome,
} from "./sessionSteps";
import type { TabTexts } from "./tabTexts";

/** One texts file that the session needs, by a version that changes with its texts. */
export interface TextsPiece {
  readonly name: string;
  readonly version: number;
  readonly texts: () => TabTexts;
}

/** Everything one session write needs. */
export interface SessionWrite {
  /** `session.json` as pieces. */
  readonly pieces: readonly SessionPiece[];
  /** Every texts file the tabs need, changed or not. */
  readonly texts: readonly TextsPiece[];
}

/** Where the files go: `session.json` and the folder of texts files. */
export interface SessionPlace {
  readonly session: string;
  readonly textsFolder: string;
}

export interface SendRequest {
  readonly seq: number;
  readonly headers: Record<string, string>;
  /** The desktop program's loopback endpoint, when it has one. */
  readonly door: Endpoint | null;
  readonly steps: readonly SessionStep[];
}

export interface SendReply {
  readonly seq: number;
  readonly outcome: StepsOutcome;
}

export interface SessionSender {
  /** Writes the session; rejects with the host's error. */
  send(place: SessionPlace, write: SessionWrite): Promise<void>;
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

const slashes = (path: string) => path.replace(/\\/g, "/");
const nameOf = (path: string) => slashes(path).split("/").pop() ?? "";

/** The host as the page reaches it. */
const pageHost: StepHost = {
  async write(path, body) {
    try {
      await invokeWithPayload("write_text", { path }, "content", body);
    } catch (error) {
      throw { unreachable: false, error: String(error) };
    }
  },
  async remove(path) {
    try {
      await invoke("remove_session_text", { path });
    } catch (error) {
      throw { unreachable: false, error: String(error) };
    }
  },
};

/** The texts files in the folder; none before the first write made it. */
async function listSessionTexts(folder: string): Promise<string[]> {
  // Listing a missing folder would log a failed request in the console.
  const exists = await invoke<boolean>("path_exists", { path: folder }).catch(
    () => false,
  );
  return exists
    ? invoke<string[]>("list_dir", { path: folder }).catch(() => [])
    : [];
}

export function createSessionSender(
  worker: WorkerLike | null = startWorker(),
  listTexts: (folder: string) => Promise<string[]> = listSessionTexts,
): SessionSender {
  let pageAssembler: SessionAssembler | null = null;
  // The tab versions, and the keys of the ink texts of each, the worker was
  // given, as far as the page knows.
  const given = new Map<string, number>();
  const givenInk = new Map<string, ReadonlySet<string>>();
  // The texts files on disk and the version each holds (-1: found at start).
  let onDisk: Map<string, number> | null = null;
  const waiting = new Map<number, (reply: SendReply) => void>();
  let seq = 0;

  function unreachable(error: string) {
    for (const [id, resolve] of waiting)
      resolve({ seq: id, outcome: { result: "unreachable", done: 0, error } });
    waiting.clear();
  }

  if (worker) {
    worker.onmessage = (event) => {
      waiting.get(event.data.seq)?.(event.data);
      waiting.delete(event.data.seq);
    };
    worker.onerror = () => unreachable("the session worker stopped");
  }

  /** A tab's part as it crosses to the worker: ink texts only where it lacks them. */
  function sentPart(
    id: string,
    part: TabPart,
    everything: boolean,
  ): SentTabPart {
    if (part.ink === undefined) {
      givenInk.delete(id);
      return part;
    }
    const held = everything
      ? new Set<string>()
      : (givenInk.get(id) ?? new Set());
    const { segments, keys } = sentInkSegments(part.ink, held);
    givenInk.set(id, keys);
    return { fields: part.fields, ink: segments };
  }

  /** The session pieces as they cross to the worker: parts only where it lacks them. */
  function sentPieces(
    pieces: readonly SessionPiece[],
    everything: boolean,
  ): SentPiece[] {
    const present = new Set<string>();
    const sent = pieces.map((piece): SentPiece => {
      if (typeof piece === "string") return piece;
      present.add(piece.id);
      const known = !everything && given.get(piece.id) === piece.version;
      given.set(piece.id, piece.version);
      return known
        ? { id: piece.id, version: piece.version }
        : {
            id: piece.id,
            version: piece.version,
            part: sentPart(piece.id, piece.part(), everything),
          };
    });
    for (const id of given.keys()) if (!present.has(id)) given.delete(id);
    for (const id of givenInk.keys()) if (!present.has(id)) givenInk.delete(id);
    return sent;
  }

  function steps(
    place: SessionPlace,
    write: SessionWrite,
    pieces: readonly SentPiece[],
    disk: Map<string, number>,
  ): { steps: SessionStep[]; versions: (number | null)[] } {
    const out: SessionStep[] = [];
    const versions: (number | null)[] = [];
    const wanted = new Set<string>();
    for (const piece of write.texts) {
      wanted.add(piece.name);
      if (disk.get(piece.name) === piece.version) continue;
      out.push({
        kind: "texts",
        path: `${place.textsFolder}/${piece.name}`,
        texts: piece.texts(),
      });
      versions.push(piece.version);
    }
    out.push({ kind: "session", path: place.session, pieces });
    versions.push(null);
    for (const name of disk.keys()) {
      if (wanted.has(name)) continue;
      out.push({ kind: "remove", path: `${place.textsFolder}/${name}` });
      versions.push(null);
    }
    return { steps: out, versions };
  }

  async function viaWorker(
    target: WorkerLike,
    request: readonly SessionStep[],
  ): Promise<StepsOutcome> {
    const message: SendRequest = {
      seq: ++seq,
      headers: requestHeaders(),
      door: await transferEndpoint(),
      steps: request,
    };
    return new Promise((resolve) => {
      waiting.set(message.seq, (reply) => resolve(reply.outcome));
      target.postMessage(message);
    });
  }

  function fromPage(request: readonly SessionStep[]): Promise<StepsOutcome> {
    pageAssembler ??= createSessionAssembler();
    return runSteps(request, pageHost, pageAssembler);
  }

  /** Notes what the steps before `done` changed on disk. */
  function record(
    disk: Map<string, number>,
    planned: { steps: SessionStep[]; versions: (number | null)[] },
    done: number,
  ) {
    planned.steps.slice(0, done).forEach((step, index) => {
      const name = nameOf(step.path);
      const version = planned.versions[index];
      if (step.kind === "texts" && version != null) disk.set(name, version);
      if (step.kind === "remove") disk.delete(name);
    });
  }

  async function attempt(
    place: SessionPlace,
    write: SessionWrite,
    disk: Map<string, number>,
    everything: boolean,
  ): Promise<StepsOutcome> {
    const pieces = worker
      ? sentPieces(write.pieces, everything)
      : (write.pieces as SentPiece[]);
    const planned = steps(place, write, pieces, disk);
    const outcome = worker
      ? await viaWorker(worker, planned.steps)
      : await fromPage(planned.steps);
    record(disk, planned, outcome.done);
    return outcome;
  }

  return {
    async send(place, write) {
      if (onDisk === null) {
        const found = await listTexts(place.textsFolder);
        onDisk = new Map(
          found
            .map(nameOf)
            .filter((name) => name.endsWith(".json"))
            .map((name) => [name, -1]),
        );
      }
      const disk = onDisk;
      let outcome = await attempt(place, write, disk, false);
      if (outcome.result === "missing")
        outcome = await attempt(place, write, disk, true);
      if (outcome.result === "ok") return;
      if (outcome.result === "failed") throw outcome.error;
      if (outcome.result === "unreachable" && worker) {
        console.error("Session worker cannot reach the host", outcome.error);
        worker.terminate();
        worker = null;
        given.clear();
        givenInk.clear();
        outcome = await attempt(place, write, disk, true);
        if (outcome.result === "ok") return;
      }
      throw outcome.result === "missing"
        ? "the session could not be assembled"
        : outcome.error;
    },
  };
}
