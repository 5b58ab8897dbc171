/**
 * File commands through the real command channel, from the page: the keys,
 * replies and error texts the document UI relies on.
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { loadAppPage, startTestServer, type TestServer } from "./server.js";

interface Outcome {
  readonly ok: boolean;
  readonly value: unknown;
}

describe("file commands from the page", { timeout: 120_000 }, () => {
  let server: TestServer;
  let browser: Browser;
  let page: Page;
  let dir: string;

  before(async () => {
    server = await startTestServer();
    browser = await launchBrowser();
    page = await browser.newPage();
    await loadAppPage(page, server);
    dir = await mkdtemp(path.join(tmpdir(), "quillory-files-"));
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** Calls a command as the host bridge does, optionally with a raw payload. */
  function call(
    command: string,
    args: object,
    payload?: { key: string; text?: string; bytes?: number[] },
  ): Promise<Outcome> {
    return page.evaluate(
      async ({ command, args, payload, token }) => {
        let body: BodyInit = JSON.stringify(args);
        let type = "application/json";
        if (payload) {
          const encoder = new TextEncoder();
          const head = encoder.encode(
            JSON.stringify({ ...args, $payload: payload.key }),
          );
          const bytes =
            payload.text !== undefined
              ? encoder.encode(payload.text)
              : new Uint8Array(payload.bytes ?? []);
          const frame = new Uint8Array(4 + head.length + bytes.length);
          new DataView(frame.buffer).setUint32(0, head.length, true);
          frame.set(head, 4);
          frame.set(bytes, 4 + head.length);
          body = frame;
          type = "application/x-quillory-frame";
        }
        const response = await fetch(`/__ipc/${command}`, {
          method: "POST",
          headers: { "Content-Type": type, "X-Quillory-Token": token },
          body,
        });
        const contentType = response.headers.get("Content-Type") ?? "";
        if (response.status !== 200)
          return { ok: false, value: await response.text() };
        if (contentType.startsWith("application/octet-stream")) {
          return {
            ok: true,
            value: Array.from(new Uint8Array(await response.arrayBuffer())),
          };
        }
        if (contentType.startsWith("text/plain"))
          return { ok: true, value: await response.text() };
        return { ok: true, value: JSON.parse(await response.text()) };
      },
      { command, args, payload, token: server.token },
    );
  }

  it("writes, reads back, identifies and renames a document", async () => {
    const note = path.join(dir, "notes", "Plan.md");
    const text = '# Plan\n\n"quoted" — ünïcödé \\ done\n';
    assert.deepEqual(
      await call("write_text", { path: note }, { key: "content", text }),
      { ok: true, value: null },
    );
    assert.equal(await readFile(note, "utf8"), text);
    assert.deepEqual(await call("read_text", { path: note }), {
      ok: true,
      value: text,
    });

    const before = await call("file_identity", { path: note });
    assert.match(String(before.value), /^win:[0-9A-F]{16}:[0-9A-F]{32}$/);
    const renamed = await call("rename_file", { path: note, name: "plan.md" });
    assert.deepEqual(renamed, {
      ok: true,
      value: path.join(dir, "notes", "plan.md"),
    });
    assert.deepEqual(
      await call("file_identity", { path: String(renamed.value) }),
      before,
    );
    assert.deepEqual(await call("path_exists", { path: note }), {
      ok: true,
      value: false,
    });
    assert.deepEqual(
      await call("list_dir", { path: path.join(dir, "notes") }),
      {
        ok: true,
        value: [path.join(dir, "notes", "plan.md")],
      },
    );
  });

  it("carries bytes both ways, as a payload and as a JSON byte list", async () => {
    const file = path.join(dir, "img.bin");
    const bytes = [0, 1, 127, 128, 255];
    assert.equal(
      (await call("write_binary", { path: file }, { key: "data", bytes })).ok,
      true,
    );
    assert.deepEqual(await call("read_binary", { path: file }), {
      ok: true,
      value: bytes,
    });
    assert.equal(
      (await call("write_binary", { path: file, data: [9, 8] })).ok,
      true,
    );
    assert.deepEqual([...(await readFile(file))], [9, 8]);
    await writeFile(path.join(dir, "empty.bin"), "");
    assert.deepEqual(
      await call("read_binary", { path: path.join(dir, "empty.bin") }),
      { ok: true, value: [] },
    );
  });

  it("rejects bad arguments and unsafe paths with the exact texts", async () => {
    const cases: [string, object, string][] = [
      ["read_text", {}, "command read_text missing required key path"],
      [
        "write_binary",
        { path: "/tmp/x", data: "abc" },
        'invalid args `data` for command `write_binary`: invalid type: string "abc", expected a sequence',
      ],
      [
        "write_binary",
        { path: "/tmp/x", data: [1, 256] },
        "invalid args `data` for command `write_binary`: invalid value: integer `256`, expected u8",
      ],
      [
        "find_docs",
        { root: "/tmp", query: "", limit: -1 },
        "invalid args `limit` for command `find_docs`: invalid type: integer `-1`, expected usize",
      ],
    ];
    for (const command of [
      "read_text",
      "read_binary",
      "ensure_dir",
      "list_dir",
      "remove_pdf_source",
    ]) {
      cases.push([
        command,
        { path: "notes/a.md" },
        "Refusing unsafe path: notes/a.md",
      ]);
    }
    cases.push([
      "write_text",
      { path: "//server/a.md", content: "x" },
      "Refusing unsafe path: //server/a.md",
    ]);
    cases.push([
      "move_dir_files",
      { from: "/tmp", to: "rel" },
      "Refusing unsafe path: rel",
    ]);
    cases.push([
      "rename_file",
      { path: "rel.md", name: "b.md" },
      "Refusing unsafe path: rel.md",
    ]);
    cases.push([
      "find_docs",
      { root: "rel", query: "", limit: 5 },
      "Refusing unsafe path: rel",
    ]);
    cases.push([
      "commit_session_ink",
      { path: "/tmp/a.ink.json.tmp" },
      "Not an ink sidecar",
    ]);
    for (const [command, args, text] of cases) {
      assert.deepEqual(
        await call(command, args),
        { ok: false, value: text },
        command,
      );
    }
    assert.deepEqual(await call("path_exists", { path: "rel.md" }), {
      ok: true,
      value: false,
    });
    assert.deepEqual(await call("file_identity", { path: "rel.md" }), {
      ok: true,
      value: null,
    });
  });

  it("finds documents and moves image folders", async () => {
    await call(
      "write_text",
      { path: path.join(dir, "docs", "Planning.md") },
      { key: "content", text: "x" },
    );
    await call(
      "write_text",
      { path: path.join(dir, "docs", "plan.md") },
      { key: "content", text: "x" },
    );
    const found = await call("find_docs", {
      root: path.join(dir, "docs"),
      query: "plan",
      limit: 40,
    });
    const docs = found.value as {
      path: string;
      name: string;
      size: number;
      modified: number;
    }[];
    assert.deepEqual(
      docs.map(({ path, name, size }) => ({ path, name, size })),
      [
        { path: path.join(dir, "docs", "plan.md"), name: "plan.md", size: 1 },
        {
          path: path.join(dir, "docs", "Planning.md"),
          name: "Planning.md",
          size: 1,
        },
      ],
    );
    assert.ok(
      docs.every((doc) => Math.abs(doc.modified - Date.now()) < 3_600_000),
    );
    const from = path.join(dir, "Unsaved", "Untitled-1");
    const to = path.join(dir, "Files", "plan");
    await call(
      "write_binary",
      { path: path.join(from, "a.png") },
      { key: "data", bytes: [1] },
    );
    assert.deepEqual((await call("move_dir_files", { from, to })).value, [
      { from: path.join(from, "a.png"), to: path.join(to, "a.png") },
    ]);
    // Pasted images live in the per-user data folder, never beside the program.
    const root = await call("assets_root", {});
    assert.deepEqual(root, {
      ok: true,
      value: path.join(server.dataDir, "assets"),
    });
  });
});
