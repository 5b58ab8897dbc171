/**
 * Runs session writes off the page's thread: the worker keeps every tab's
 * part encoded, and each unsaved ink's texts by key, so the page hands over
 * only what changed, and serialising, joining and uploading large texts
 * never stalls typing or drawing.
 */
import { FRAME_TYPE, frameHead, joinBytes } from "../host/frame";
import { createSessionAssembler } from "./sessionPieces";
import type { SendReply, SendRequest } from "./sessionSender";
import { runSteps, type StepHost } from "./sessionSteps";

const assembler = createSessionAssembler();

async function call(
  headers: Record<string, string>,
  command: string,
  body: BodyInit,
  type: string,
): Promise<void> {
  let response: Response;
  try {
    response = await fetch(`/__ipc/${command}`, {
      method: "POST",
      headers: { ...headers, "Content-Type": type },
      body,
    });
  } catch (error) {
    throw { unreachable: true, error: String(error) };
  }
  if (response.status !== 200)
    throw { unreachable: false, error: await response.text() };
}

function hostFor(headers: Record<string, string>): StepHost {
  return {
    write: (path, body) =>
      call(
        headers,
        "write_text",
        joinBytes([frameHead({ path }, "content"), body]),
        FRAME_TYPE,
      ),
    remove: (path) =>
      call(
        headers,
        "remove_session_text",
        JSON.stringify({ path }),
        "application/json",
      ),
  };
}

self.onmessage = async (event: MessageEvent<SendRequest>) => {
  const { seq, headers, steps } = event.data;
  const outcome = await runSteps(steps, hostFor(headers), assembler);
  const reply: SendReply = { seq, outcome };
  self.postMessage(reply);
};
