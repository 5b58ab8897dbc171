/**
 * The wire under the host bridge: how this page reaches host commands.
 *
 * The desktop program serves the page from its own `quillory:` scheme. Its
 * test server serves the same page over loopback HTTP and guards commands with
 * a token that it hands over in the URL fragment; the page keeps it for the
 * session and takes it out of the visible address.
 */

import { FRAME_TYPE, frame } from "./frame";

export type HostMode = "app" | "http";

export interface Connection {
  readonly mode: HostMode;
  /** The window's label: "main", "win-<n>" or "ghost". */
  readonly label: string;
  /** The test server's token; null in the desktop program. */
  readonly token: string | null;
}

interface PageAddress {
  readonly protocol: string;
  readonly search: string;
  readonly hash: string;
}

const TOKEN_KEY = "qy.testToken";

/** Reads mode, window label and token from the page address, once per load. */
export function openConnection(
  address: PageAddress,
  storage: Storage,
  hideHash: () => void,
): Connection {
  const label = new URLSearchParams(address.search).get("window") || "main";
  if (address.protocol !== "http:") return { mode: "app", label, token: null };
  const handedOver = new URLSearchParams(address.hash.slice(1)).get("token");
  if (handedOver) {
    storage.setItem(TOKEN_KEY, handedOver);
    hideHash();
  }
  return {
    mode: "http",
    label,
    token: handedOver ?? storage.getItem(TOKEN_KEY),
  };
}

export const connection: Connection = openConnection(
  window.location,
  window.sessionStorage,
  () =>
    window.history.replaceState(
      window.history.state,
      "",
      window.location.pathname + window.location.search,
    ),
);

export function requestHeaders(): Record<string, string> {
  const headers: Record<string, string> = {
    "X-Quillory-Window": connection.label,
  };
  if (connection.token !== null) headers["X-Quillory-Token"] = connection.token;
  return headers;
}

function reasonOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const textDecoder = new TextDecoder("utf-8", { ignoreBOM: true });

async function send<T>(
  command: string,
  body: BodyInit,
  contentType: string,
): Promise<T> {
  let reply: unknown;
  try {
    const response = await fetch(`/__ipc/${command}`, {
      method: "POST",
      headers: { ...requestHeaders(), "Content-Type": contentType },
      body,
    });
    if (response.status !== 200) throw await response.text();
    const type = response.headers.get("Content-Type") ?? "";
    if (type.startsWith("application/octet-stream")) {
      reply = new Uint8Array(await response.arrayBuffer());
    } else if (type.startsWith("text/plain")) {
      // Exactly the file's text: a byte-order mark at its start is kept.
      reply = textDecoder.decode(await response.arrayBuffer());
    } else {
      reply = JSON.parse(await response.text());
    }
  } catch (error) {
    throw reasonOf(error);
  }
  return reply as T;
}

/**
 * Runs a host command. Resolves with the parsed JSON reply, a string for a
 * text reply, or a Uint8Array for a binary reply; rejects with the host's
 * error string as it came.
 */
export function invoke<T>(command: string, args: object = {}): Promise<T> {
  return send<T>(command, JSON.stringify(args), "application/json");
}

/** Runs a host command whose argument `key` is sent as raw bytes. */
export function invokeWithPayload<T>(
  command: string,
  args: object,
  key: string,
  payload: string | Uint8Array,
): Promise<T> {
  return send<T>(command, frame(args, key, payload), FRAME_TYPE);
}

/** A URL under which the page can load the local file at `path`. */
export function assetUrl(path: string): string {
  const encoded = encodeURIComponent(path);
  if (connection.mode === "app") return `quillory-asset://localhost/${encoded}`;
  return `/__asset/${encoded}?token=${encodeURIComponent(connection.token ?? "")}`;
}
