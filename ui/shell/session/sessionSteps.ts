/**
 * One session write as a list of steps, run in order by the worker or, when
 * there is none, by the page: the changed tabs' texts files first, then
 * `session.json`, then the texts files no tab needs any more. A crash at any
 * point leaves a `session.json` whose tabs find their texts. Free of page
 * globals, so the worker shares it; a new kind of file joins as a new step.
 */
import type { SentPiece, SessionAssembler } from "./sessionPieces";
import type { TabTexts } from "./tabTexts";

export type SessionStep =
  /** A tab's texts file, serialised where the step runs. */
  | { readonly kind: "texts"; readonly path: string; readonly texts: TabTexts }
  /** `session.json` from its pieces. */
  | {
      readonly kind: "session";
      readonly path: string;
      readonly pieces: readonly SentPiece[];
    }
  /** A texts file no tab needs. */
  | { readonly kind: "remove"; readonly path: string };

/** How far a run got: the steps before `done` succeeded. */
export type StepsOutcome =
  | { readonly result: "ok"; readonly done: number }
  /** A tab part was neither given nor held: send the pieces whole. */
  | { readonly result: "missing"; readonly done: number }
  | {
      readonly result: "failed" | "unreachable";
      readonly done: number;
      readonly error: string;
    };

/** The host as a runner reaches it; rejects with a `StepFailure`. */
export interface StepHost {
  write(path: string, body: Uint8Array): Promise<void>;
  remove(path: string): Promise<void>;
}

export interface StepFailure {
  readonly unreachable: boolean;
  readonly error: string;
}

function isStepFailure(value: unknown): value is StepFailure {
  return (
    typeof value === "object" &&
    value !== null &&
    "unreachable" in value &&
    "error" in value
  );
}

export async function runSteps(
  steps: readonly SessionStep[],
  host: StepHost,
  assembler: SessionAssembler,
): Promise<StepsOutcome> {
  const encoder = new TextEncoder();
  for (const [done, step] of steps.entries()) {
    try {
      if (step.kind === "texts") {
        await host.write(step.path, encoder.encode(JSON.stringify(step.texts)));
      } else if (step.kind === "session") {
        const body = assembler.assemble(step.pieces);
        if (!body) return { result: "missing", done };
        await host.write(step.path, body);
      } else {
        await host.remove(step.path);
      }
    } catch (failure) {
      return isStepFailure(failure)
        ? {
            result: failure.unreachable ? "unreachable" : "failed",
            done,
            error: failure.error,
          }
        : { result: "failed", done, error: String(failure) };
    }
  }
  return { result: "ok", done: steps.length };
}
