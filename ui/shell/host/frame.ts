/**
 * The body of a request that carries one argument as raw bytes, so that a
 * large document or file travels without being escaped into JSON: a
 * little-endian u32 length, the JSON object of the other arguments (naming
 * the raw one under "$payload"), then the bytes. Free of page globals, so a
 * worker can build it too.
 */

/** The content type of such a request. */
export const FRAME_TYPE = "application/x-quillory-frame";

/** The length and JSON part of a frame, to be followed by the payload bytes. */
export function frameHead(args: object, key: string): Uint8Array {
  const json = new TextEncoder().encode(
    JSON.stringify({ ...args, $payload: key }),
  );
  const head = new Uint8Array(4 + json.length);
  new DataView(head.buffer).setUint32(0, json.length, true);
  head.set(json, 4);
  return head;
}

/** `parts` joined into one new buffer. */
export function joinBytes(
  parts: readonly Uint8Array[],
): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** A whole frame: `args` with `key` carried as the raw `payload`. */
export function frame(
  args: object,
  key: string,
  payload: string | Uint8Array,
): Uint8Array<ArrayBuffer> {
  const bytes =
    typeof payload === "string" ? new TextEncoder().encode(payload) : payload;
  return joinBytes([frameHead(args, key), bytes]);
}
