/**
 * The command channel under bad input, spoken to over raw HTTP: every bad
 * request gets one clear rejection and the host keeps serving.
 */
import assert from "node:assert/strict";
import { connect } from "node:net";
import { after, before, describe, it } from "node:test";
import { startTestServer, type TestServer } from "./server.js";

const BODY_CAP = 4096;

interface Reply {
  readonly status: number;
  readonly headers: Headers;
  readonly body: string;
}

describe("host command channel", { timeout: 60_000 }, () => {
  let server: TestServer;

  before(async () => {
    server = await startTestServer(["--max-body", String(BODY_CAP)]);
  });

  after(async () => {
    await server?.stop();
  });

  async function post(
    command: string,
    body: string,
    headers: Record<string, string> = {},
  ): Promise<Reply> {
    const response = await fetch(`${server.origin}__ipc/${command}`, {
      method: "POST",
      headers: { "X-Quillory-Token": server.token, ...headers },
      body,
    });
    return {
      status: response.status,
      headers: response.headers,
      body: await response.text(),
    };
  }

  async function stillServing() {
    const reply = await post("take_launch_path", "{}");
    assert.deepEqual([reply.status, reply.body], [200, "null"]);
  }

  it("rejects bad requests with their exact texts", async () => {
    const cases: [string, string, number, RegExp][] = [
      ["no_such_command", "{}", 400, /^unknown command no_such_command$/],
      [
        "event_listen",
        "{}",
        400,
        /^command event_listen missing required key event$/,
      ],
      [
        "event_listen",
        '{"event":5}',
        400,
        /^invalid args `event` for command `event_listen`: invalid type: integer `5`, expected a string$/,
      ],
      [
        "event_listen",
        '{"event":',
        400,
        /^invalid JSON body for command `event_listen`: /,
      ],
      [
        "event_listen",
        "[]",
        400,
        /^invalid args for command `event_listen`: expected a JSON object$/,
      ],
      [
        "webview_set_zoom",
        '{"factor":"big"}',
        400,
        /^invalid args `factor` for command `webview_set_zoom`: /,
      ],
      ["take_launch_path", "x".repeat(BODY_CAP + 1), 413, /too large/],
    ];
    for (const [command, body, status, text] of cases) {
      const reply = await post(command, body);
      assert.equal(reply.status, status, `${command} ${body.slice(0, 20)}`);
      assert.match(reply.body, text);
    }
    await stillServing();
  });

  it("refuses other origins and requests without the token", async () => {
    const foreign = await post("take_launch_path", "{}", {
      Origin: "http://example.com",
    });
    assert.equal(foreign.status, 403);
    const response = await fetch(`${server.origin}__ipc/take_launch_path`, {
      method: "POST",
      body: "{}",
    });
    assert.equal(response.status, 403);
    await stillServing();
  });

  /**
   * Sends a request's head and the given body pieces over a raw socket,
   * leaving the body unfinished unless `finish`, and resolves with the status
   * of the reply that comes back meanwhile.
   */
  function statusWhileSending(
    head: string,
    pieces: readonly string[],
    finish: boolean,
  ): Promise<number> {
    const { hostname, port } = new URL(server.origin);
    return new Promise<number>((resolve, reject) => {
      let reply = "";
      const socket = connect(Number(port), hostname, () => {
        socket.write(
          `POST /__ipc/take_launch_path HTTP/1.1\r\nHost: ${hostname}:${port}\r\n` +
            head +
            "\r\n",
        );
        for (const piece of pieces) socket.write(piece);
        if (finish) socket.write("0\r\n\r\n");
      });
      socket.on("data", (data) => {
        reply += data.toString("latin1");
        const status = /^HTTP\/1\.1 (\d{3})/.exec(reply);
        if (status) {
          socket.destroy();
          resolve(Number(status[1]));
        }
      });
      socket.on("error", reject);
      socket.on("close", () => reject(new Error(`no reply: ${reply}`)));
    });
  }

  it("checks the token before any body and caps bodies as they arrive", async () => {
    const chunk = (text: string) =>
      `${text.length.toString(16)}\r\n${text}\r\n`;
    const chunked = "Transfer-Encoding: chunked\r\n";
    const token = `X-Quillory-Token: ${server.token}\r\n`;
    // Without the token, the answer comes while the body is still arriving.
    assert.equal(
      await statusWhileSending(chunked, [chunk("x".repeat(1000))], false),
      403,
    );
    assert.equal(
      await statusWhileSending(
        chunked + "Origin: http://example.com\r\n" + token,
        [chunk("x")],
        false,
      ),
      403,
    );
    // A body announced over the cap is refused before it is sent.
    assert.equal(
      await statusWhileSending(
        token + "Content-Length: 500000000\r\n",
        ["x".repeat(100)],
        false,
      ),
      413,
    );
    // A chunked body is counted as it comes.
    assert.equal(
      await statusWhileSending(
        chunked + token,
        Array.from({ length: 8 }, () => chunk("x".repeat(BODY_CAP / 4))),
        true,
      ),
      413,
    );
    assert.equal(
      await statusWhileSending(
        chunked + token + "Content-Type: application/json\r\n",
        [chunk("{}")],
        true,
      ),
      200,
    );
    await stillServing();
  });

  it("survives a body cut short by a vanished client", async () => {
    const { hostname, port } = new URL(server.origin);
    await new Promise<void>((resolve, reject) => {
      const socket = connect(Number(port), hostname, () => {
        socket.write(
          "POST /__ipc/take_launch_path HTTP/1.1\r\n" +
            `Host: ${hostname}:${port}\r\nX-Quillory-Token: ${server.token}\r\n` +
            "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n" +
            '{"cut":',
        );
        socket.end();
      });
      socket.on("close", () => resolve());
      socket.on("error", reject);
    });
    await stillServing();
  });

  it("serves pages with their type and security policy", async () => {
    const response = await fetch(`${server.origin}index.html?ghost=1`);
    assert.equal(response.status, 200);
    assert.equal(
      response.headers.get("Content-Type"),
      "text/html; charset=utf-8",
    );
    const csp = response.headers.get("Content-Security-Policy") ?? "";
    for (const directive of [
      "default-src 'self'",
      "script-src 'self'",
      "object-src 'none'",
      "frame-ancestors 'none'",
    ]) {
      assert.ok(csp.includes(directive), directive);
    }
    const missing = await fetch(`${server.origin}assets/none.js`);
    assert.equal(missing.status, 404);
  });
});
