// Builds, inside a page, the body of a command whose argument `key` travels
// as raw bytes, as the document UI's bridge sends it: a little-endian u32
// length, the JSON arguments naming the payload, then the payload. An
// expression, spliced into page scripts by the tests and benchmarks.
(args, key, payload) => {
  const head = new TextEncoder().encode(JSON.stringify({ ...args, $payload: key }));
  const data = typeof payload === "string" ? new TextEncoder().encode(payload) : payload;
  const body = new Uint8Array(4 + head.length + data.length);
  new DataView(body.buffer).setUint32(0, head.length, true);
  body.set(head, 4);
  body.set(data, 4 + head.length);
  return body;
}
