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
