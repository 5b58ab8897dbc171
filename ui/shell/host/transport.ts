/**
 * The wire under the host bridge: how this page reaches host commands.
 *
 * The desktop program serves the page from its own `quillory:` scheme. Its
 * test server serves the same page over loopback HTTP and guards commands with
 * a token that it hands over in the URL fragment; the page keeps it for the
 * session and takes it out of the visible address.
 */

import { type Endpoint, endpointRequest } from "./endpoint";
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
  return headersOf(connection);
}

function headersOf(conn: Connection): Record<string, string> {
  const headers: Record<string, string> = { "X-Quillory-Window": conn.label };
  if (conn.token !== null) headers["X-Quillory-Token"] = conn.token;
  return headers;
}

function reasonOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const textDecoder = new TextDecoder("utf-8", { ignoreBOM: true });
const TEXT_REPLY_TYPE = "application/x-quillory-text";

/** Posts one command request; the reply decoded by its type, or the host's error text thrown. */
async function post(url: string, init: RequestInit): Promise<unknown> {
  const response = await fetch(url, init);
  if (response.status !== 200) throw await response.text();
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream"))
    return new Uint8Array(await response.arrayBuffer());
  // Exactly the file's text: a byte-order mark at its start is kept. The
  // desktop program's endpoint marks text as its own type, which the engine
  // passes on as fast as bytes.
  if (type.startsWith("text/plain") || type.startsWith(TEXT_REPLY_TYPE))
    return textDecoder.decode(await response.arrayBuffer());
  return JSON.parse(await response.text());
}

/**
 * The commands whose requests or replies can be large. The engine passes
 * custom-scheme bodies between its processes in small pieces, so in the
 * desktop program these go to its loopback endpoint instead.
 */
const LARGE_COMMANDS: ReadonlySet<string> = new Set([
  "read_text",
  "read_binary",
  "write_text",
  "write_binary",
  "drop_tab",
  "take_pending_tab",
  "take_event_payload",
]);

interface Payload {
  readonly key: string;
  readonly value: string | Uint8Array;
}

export interface Invoker {
  /** The loopback endpoint, once known; null where there is none or it is unreachable. */
  endpoint(): Promise<Endpoint | null>;
  invoke<T>(command: string, args?: object): Promise<T>;
  invokeWithPayload<T>(
    command: string,
    args: object,
    key: string,
    payload: string | Uint8Array,
  ): Promise<T>;
}

/** The two ways to send a command for a connection: its own scheme, or the endpoint. */
export function createInvoker(conn: Connection): Invoker {
  let endpoint: Promise<Endpoint | null> | null = null;
  const own = (command: string, args: object, payload?: Payload) => {
    const headers = headersOf(conn);
    if (!payload) {
      headers["Content-Type"] = "application/json";
      return post(`/__ipc/${command}`, {
        method: "POST",
        headers,
        body: JSON.stringify(args),
      });
    }
    headers["Content-Type"] = FRAME_TYPE;
    return post(`/__ipc/${command}`, {
      method: "POST",
      headers,
      body: frame(args, payload.key, payload.value),
    });
  };
  const far = (
    door: Endpoint,
    command: string,
    args: object,
    payload?: Payload,
  ) => post(...endpointRequest(door, conn.label, command, args, payload));
  const known = (): Promise<Endpoint | null> => {
    if (conn.mode !== "app") return Promise.resolve(null);
    endpoint ??= own("transfer_endpoint", {}).then(
      (value) => value as Endpoint,
      () => null,
    );
    return endpoint;
  };
  const door = (command: string): Promise<Endpoint | null> =>
    LARGE_COMMANDS.has(command) ? known() : Promise.resolve(null);
  const send = async <T>(
    command: string,
    args: object,
    payload?: Payload,
  ): Promise<T> => {
    try {
      const open = await door(command);
      if (open) {
        try {
          return (await far(open, command, args, payload)) as T;
        } catch (error) {
          // Unreachable (not refused by the host): the scheme carries
          // everything from now on. A tab drop is not sent twice.
          if (!(error instanceof TypeError)) throw error;
          endpoint = Promise.resolve(null);
          console.error("Transfer endpoint unreachable", error.message);
          if (command === "drop_tab") throw error;
        }
      }
      return (await own(command, args, payload)) as T;
    } catch (error) {
      throw reasonOf(error);
    }
  };
  return {
    endpoint: known,
    invoke: (command, args = {}) => send(command, args),
    invokeWithPayload: (command, args, key, value) =>
      send(command, args, { key, value }),
  };
}

const invoker = createInvoker(connection);

/**
 * Runs a host command. Resolves with the parsed JSON reply, a string for a
 * text reply, or a Uint8Array for a binary reply; rejects with the host's
 * error string as it came.
 */
export function invoke<T>(command: string, args: object = {}): Promise<T> {
  return invoker.invoke<T>(command, args);
}

/** The loopback endpoint for large payloads; null where there is none or it is unreachable. */
export function transferEndpoint(): Promise<Endpoint | null> {
  return invoker.endpoint();
}

/** Runs a host command whose argument `key` is sent as raw bytes. */
export function invokeWithPayload<T>(
  command: string,
  args: object,
  key: string,
  payload: string | Uint8Array,
): Promise<T> {
  return invoker.invokeWithPayload<T>(command, args, key, payload);
}

/** A URL under which the page can load the local file at `path`. */
export function assetUrl(path: string): string {
  const encoded = encodeURIComponent(path);
  if (connection.mode === "app") return `quillory-asset://localhost/${encoded}`;
  return `/__asset/${encoded}?token=${encodeURIComponent(connection.token ?? "")}`;
}
