/**
 * Assembles and sends session writes off the page's thread: the worker keeps
 * every tab's part encoded, so the page hands over only the tabs that changed,
 * and joining and uploading many megabytes never stalls typing.
 */
import { FRAME_TYPE, frameHead } from "../host/frame";
import { createSessionAssembler } from "./sessionPieces";
import type { SendReply, SendRequest } from "./sessionSender";

const assembler = createSessionAssembler();
const reply = (message: SendReply) => self.postMessage(message);

self.onmessage = async (event: MessageEvent<SendRequest>) => {
  const { seq, path, headers, pieces } = event.data;
  const body = assembler.assemble(pieces, frameHead({ path }, "content"));
  if (!body) {
    reply({ seq, result: "missing" });
    return;
  }
  let response: Response;
  try {
    response = await fetch("/__ipc/write_text", {
      method: "POST",
      headers: { ...headers, "Content-Type": FRAME_TYPE },
      body,
    });
  } catch (error) {
    reply({ seq, result: "unreachable", error: String(error) });
    return;
  }
  if (response.status === 200) reply({ seq, result: "ok" });
  else reply({ seq, result: "failed", error: await response.text() });
};
