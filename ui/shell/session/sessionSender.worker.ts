/**
 * Runs session writes off the page's thread: the worker keeps every tab's
 * part encoded, and each unsaved ink's texts by key, so the page hands over
 * only what changed, and serialising, joining and uploading large texts
 * never stalls typing or drawing. Large writes go to the desktop program's
 * loopback endpoint when the page names one, else over the page's scheme.
 */
import { type Endpoint, endpointRequest } from "../host/endpoint";
import { FRAME_TYPE, frameHead, joinBytes } from "../host/frame";
import { createSessionAssembler } from "./sessionPieces";
import type { SendReply, SendRequest } from "./sessionSender";
import { runSteps, type StepHost } from "./sessionSteps";

const assembler = createSessionAssembler();
// Set once the loopback endpoint could not be reached: the scheme from then on.
let endpointDown = false;

async function call(url: string, init: RequestInit): Promise<void> {
  let response: Response;
  try {
    response = await fetch(url, init);
  } catch (error) {
    throw { unreachable: true, error: String(error) };
  }
  if (response.status !== 200)
    throw { unreachable: false, error: await response.text() };
}

function onScheme(
  headers: Record<string, string>,
  command: string,
  body: BodyInit,
  type: string,
): Promise<void> {
  return call(`/__ipc/${command}`, {
    method: "POST",
    headers: { ...headers, "Content-Type": type },
    body,
  });
}

/** Writes a texts file or the session: through the endpoint where there is one, without building a frame. */
async function write(
  headers: Record<string, string>,
  door: Endpoint | null,
  path: string,
  body: Uint8Array,
): Promise<void> {
  if (door && !endpointDown) {
    const label = headers["X-Quillory-Window"] ?? "main";
    try {
      return await call(
        ...endpointRequest(
          door,
          label,
          "write_text",
          { path },
          { key: "content", value: body },
        ),
      );
    } catch (error) {
      if (!(error as { unreachable?: boolean }).unreachable) throw error;
      endpointDown = true;
      console.error(
        "Transfer endpoint unreachable",
        (error as { error: string }).error,
      );
    }
  }
  return onScheme(
    headers,
    "write_text",
    joinBytes([frameHead({ path }, "content"), body]),
    FRAME_TYPE,
  );
}

function hostFor(
  headers: Record<string, string>,
  door: Endpoint | null,
): StepHost {
  return {
    write: (path, body) => write(headers, door, path, body),
    remove: (path) =>
      onScheme(
        headers,
        "remove_session_text",
        JSON.stringify({ path }),
        "application/json",
      ),
  };
}

self.onmessage = async (event: MessageEvent<SendRequest>) => {
  const { seq, headers, door, steps } = event.data;
  const outcome = await runSteps(steps, hostFor(headers, door), assembler);
  const reply: SendReply = { seq, outcome };
  self.postMessage(reply);
};
