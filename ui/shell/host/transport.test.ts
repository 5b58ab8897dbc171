import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type * as Transport from "./transport";

let transport: typeof Transport;

beforeAll(async () => {
  // The test server opens the page with its token in the fragment.
  window.history.replaceState(
    null,
    "",
    "/index.html?window=win-3#token=abc123",
  );
  sessionStorage.clear();
  transport = await import("./transport");
});

afterEach(() => vi.unstubAllGlobals());

function answer(response: Response | Error) {
  const fetchMock = vi.fn(async () => {
    if (response instanceof Error) throw response;
    return response;
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

describe("connection", () => {
  it("keeps the handed-over token for the session and hides it from the address", () => {
    expect(transport.connection).toEqual({
      mode: "http",
      label: "win-3",
      token: "abc123",
    });
    expect(sessionStorage.getItem("qy.testToken")).toBe("abc123");
    expect(window.location.hash).toBe("");
    expect(window.location.search).toBe("?window=win-3");
  });

  it.each([
    [
      "desktop program, no label",
      { protocol: "quillory:", search: "", hash: "#token=t" },
      null,
      { mode: "app", label: "main", token: null },
      false,
    ],
    [
      "test server after a reload",
      { protocol: "http:", search: "?window=win-1", hash: "" },
      "kept",
      { mode: "http", label: "win-1", token: "kept" },
      false,
    ],
    [
      "test server, token replaced",
      { protocol: "http:", search: "", hash: "#token=new" },
      "old",
      { mode: "http", label: "main", token: "new" },
      true,
    ],
  ])("%s", (_name, address, stored, expected, hidden) => {
    const storage = new Map<string, string>(
      stored ? [["qy.testToken", stored]] : [],
    );
    const fakeStorage = {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => void storage.set(key, value),
    } as Storage;
    const hide = vi.fn();
    expect(transport.openConnection(address, fakeStorage, hide)).toEqual(
      expected,
    );
    expect(hide).toHaveBeenCalledTimes(hidden ? 1 : 0);
  });
});

describe("invoke", () => {
  it("posts the arguments with the window label and the token", async () => {
    const fetchMock = answer(new Response("null"));
    await transport.invoke("write_text", { path: "/a b.md", content: "é" });
    expect(fetchMock).toHaveBeenCalledWith("/__ipc/write_text", {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "X-Quillory-Window": "win-3",
        "X-Quillory-Token": "abc123",
      },
      body: JSON.stringify({ path: "/a b.md", content: "é" }),
    });
  });

  it.each([
    [
      "a JSON value",
      new Response('{"a":[1,"x"]}', {
        headers: { "Content-Type": "application/json" },
      }),
      { a: [1, "x"] },
    ],
    [
      "null",
      new Response("null", { headers: { "Content-Type": "application/json" } }),
      null,
    ],
    [
      "raw bytes",
      new Response(new Uint8Array([0, 1, 255]), {
        headers: { "Content-Type": "application/octet-stream" },
      }),
      new Uint8Array([0, 1, 255]),
    ],
    [
      "an empty binary body",
      new Response(new Uint8Array(0), {
        headers: { "Content-Type": "application/octet-stream" },
      }),
      new Uint8Array(0),
    ],
    [
      "a text reply, unescaped",
      new Response('# "Notes"\n', {
        headers: { "Content-Type": "text/plain; charset=utf-8" },
      }),
      '# "Notes"\n',
    ],
    [
      "a text reply of the desktop program's endpoint",
      new Response(new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0xc3, 0xa9]), {
        headers: { "Content-Type": "application/x-quillory-text" },
      }),
      "\ufeffaé",
    ],
    [
      "a text reply with its byte-order mark",
      new Response(new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0xc3, 0xa9]), {
        headers: { "Content-Type": "text/plain; charset=utf-8" },
      }),
      "\ufeffaé",
    ],
  ])("resolves with %s", async (_name, response, expected) => {
    answer(response);
    expect(await transport.invoke("any")).toEqual(expected);
  });

  it.each([
    [
      "the host's error text, unchanged",
      new Response(
        "Failed to read /x: No such file or directory (os error 2)",
        { status: 500 },
      ),
      "Failed to read /x: No such file or directory (os error 2)",
    ],
    ["a refusal", new Response("Forbidden", { status: 403 }), "Forbidden"],
    [
      "the network failure's message",
      new TypeError("Failed to fetch"),
      "Failed to fetch",
    ],
  ])("rejects with %s", async (_name, response, reason) => {
    answer(response);
    await expect(transport.invoke("read_text", { path: "/x" })).rejects.toBe(
      reason,
    );
  });
});

describe("invokeWithPayload", () => {
  it("frames the arguments and sends the payload as raw bytes", async () => {
    const fetchMock = answer(new Response("null"));
    await transport.invokeWithPayload(
      "write_text",
      { path: "/n.md" },
      "content",
      "é",
    );
    const [url, init] = fetchMock.mock.calls[0] as unknown as [
      string,
      RequestInit,
    ];
    expect(url).toBe("/__ipc/write_text");
    expect(init.headers).toMatchObject({
      "Content-Type": "application/x-quillory-frame",
    });
    const body = init.body as Uint8Array;
    const length = new DataView(body.buffer).getUint32(0, true);
    const head = new TextDecoder().decode(body.subarray(4, 4 + length));
    expect(JSON.parse(head)).toEqual({ path: "/n.md", $payload: "content" });
    expect(Array.from(body.subarray(4 + length))).toEqual([0xc3, 0xa9]);
  });
});

describe("assetUrl", () => {
  it("points at the test server's asset route with the token", () => {
    expect(transport.assetUrl("/home/me/My pics/a#1.png")).toBe(
      "/__asset/%2Fhome%2Fme%2FMy%20pics%2Fa%231.png?token=abc123",
    );
  });
});

describe("large payloads in the desktop program", () => {
  const app = { mode: "app", label: "win-2", token: null } as const;
  const door = { url: "http://127.0.0.1:4711", token: "s3cret" };

  /** Answers the endpoint's address on the scheme, then `far` for loopback requests. */
  function desktop(far: () => Response) {
    const fetchMock = vi.fn(async (url: string, _init?: RequestInit) => {
      if (url === "/__ipc/transfer_endpoint")
        return new Response(JSON.stringify(door), {
          headers: { "Content-Type": "application/json" },
        });
      if (url.startsWith(door.url)) return far();
      return new Response("null", {
        headers: { "Content-Type": "application/json" },
      });
    });
    vi.stubGlobal("fetch", fetchMock);
    return fetchMock;
  }
  const urls = (fetchMock: ReturnType<typeof vi.fn>) =>
    fetchMock.mock.calls.map((call) => call[0] as string);

  it("sends large commands to the endpoint, arguments apart and the payload as the body", async () => {
    const fetchMock = desktop(() => new Response("null"));
    const invoker = transport.createInvoker(app);
    await invoker.invokeWithPayload(
      "write_text",
      { path: "/n é.md" },
      "content",
      "ab",
    );
    await invoker.invoke("read_text", { path: "/n.md" });
    await invoker.invoke("path_exists", { path: "/n.md" });
    expect(urls(fetchMock)).toEqual([
      "/__ipc/transfer_endpoint",
      `${door.url}/__ipc/write_text`,
      `${door.url}/__ipc/read_text`,
      "/__ipc/path_exists",
    ]);
    const init = fetchMock.mock.calls[1]![1]!;
    const headers = init.headers as Record<string, string>;
    expect(headers["X-Quillory-Token"]).toBe("s3cret");
    expect(headers["X-Quillory-Window"]).toBe("win-2");
    expect(JSON.parse(decodeURIComponent(headers["X-Quillory-Args"]!))).toEqual(
      {
        path: "/n é.md",
        $payload: "content",
      },
    );
    expect(init.body).toBe("ab");
  });

  it.each([
    ["a read goes over the scheme from then on", "read_text", "null"],
    ["a tab drop is not sent twice", "drop_tab", null],
  ])(
    "when the endpoint cannot be reached: %s",
    async (_name, command, reply) => {
      const errors = vi.spyOn(console, "error").mockImplementation(() => {});
      const fetchMock = desktop(() => {
        throw new TypeError("Load failed");
      });
      const invoker = transport.createInvoker(app);
      const sent = invoker.invokeWithPayload(command, {}, "payload", "{}");
      if (reply === null) await expect(sent).rejects.toBe("Load failed");
      else await expect(sent).resolves.toBeNull();
      await invoker.invoke("read_binary", { path: "/x" });
      expect(urls(fetchMock).slice(-1)).toEqual(["/__ipc/read_binary"]);
      expect(
        urls(fetchMock).filter((url) => url.startsWith(door.url)),
      ).toHaveLength(1);
      errors.mockRestore();
    },
  );

  it("passes the host's refusal on without trying the scheme", async () => {
    const fetchMock = desktop(
      () => new Response("Refusing unsafe path: //x", { status: 400 }),
    );
    const invoker = transport.createInvoker(app);
    await expect(invoker.invoke("read_text", { path: "//x" })).rejects.toBe(
      "Refusing unsafe path: //x",
    );
    expect(urls(fetchMock)).not.toContain("/__ipc/read_text");
  });
});
