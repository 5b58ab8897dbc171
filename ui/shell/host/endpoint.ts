/**
 * The desktop program's loopback door for large payloads, as pages and
 * workers reach it. Free of page globals, so a worker can use it too.
 */

export interface Endpoint {
  readonly url: string;
  readonly token: string;
}

/**
 * The fetch of `command` through the endpoint. The arguments travel in a
 * header and the payload as the whole body: no copy of it is made here to
 * build a frame.
 */
export function endpointRequest(
  door: Endpoint,
  label: string,
  command: string,
  args: object,
  payload?: { readonly key: string; readonly value: string | Uint8Array },
): [string, RequestInit] {
  const named = payload ? { ...args, $payload: payload.key } : args;
  return [
    `${door.url}/__ipc/${command}`,
    {
      method: "POST",
      headers: {
        "X-Quillory-Window": label,
        "X-Quillory-Token": door.token,
        "X-Quillory-Args": encodeURIComponent(JSON.stringify(named)),
        "Content-Type": "application/octet-stream",
      },
      // The payloads are the page's own buffers, never shared memory.
      body: (payload?.value ?? "") as BodyInit,
    },
  ];
}
