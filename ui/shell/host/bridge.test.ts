import { beforeEach, describe, expect, it, vi } from "vitest";
import type * as Bridge from "./bridge";

const host = vi.hoisted(() => {
  const invoke =
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >();
  return {
    connection: { mode: "app", label: "main", token: null },
    invoke,
    // A payload argument reaches the host like any other argument.
    invokeWithPayload: (
      command: string,
      args: Record<string, unknown>,
      key: string,
      payload: unknown,
    ) => invoke(command, { ...args, [key]: payload }),
    assetUrl: (path: string) => path,
  };
});
vi.mock("./transport", () => host);

let files: Map<string, string>;
let writeFailure: string | null;

async function bridgeOfWindow(label: string): Promise<typeof Bridge> {
  host.connection.label = label;
  vi.resetModules();
  return import("./bridge");
}

beforeEach(() => {
  files = new Map();
  writeFailure = null;
  host.invoke.mockReset().mockImplementation(async (command, args = {}) => {
    const path = String(args.path);
    switch (command) {
      case "app_config_dir":
        return "/home/me/.config/quillory";
      case "read_text":
        if (!files.has(path))
          throw `Failed to read ${path}: No such file (os error 2)`;
        return files.get(path);
      case "write_text":
        if (writeFailure !== null) throw writeFailure;
        files.set(path, String(args.content));
        return null;
      default:
        throw `unknown command ${command}`;
    }
  });
});

describe("session and PDF builder state", () => {
  it("round-trips the session and the builder state in the main window", async () => {
    const bridge = await bridgeOfWindow("main");
    await bridge.saveSession({ tabs: [], activeId: null });
    expect(files.get("/home/me/.config/quillory/session.json")).toBe(
      '{"tabs":[],"activeId":null}',
    );
    expect(await bridge.loadSession()).toEqual({ tabs: [], activeId: null });

    await bridge.saveSession('{"v":1}');
    expect(await bridge.loadSession()).toEqual({ v: 1 });

    await bridge.saveBuilderState('{"v":2}');
    expect(await bridge.loadBuilderState()).toBe('{"v":2}');
  });

  it.each([
    ["no session file", null],
    ["a session that is not JSON", "{tabs:"],
  ])("loads nothing from %s", async (_name, text) => {
    if (text !== null)
      files.set("/home/me/.config/quillory/session.json", text);
    const bridge = await bridgeOfWindow("main");
    expect(await bridge.loadSession()).toBeNull();
    expect(await bridge.loadBuilderState()).toBeNull();
  });

  it("keeps other windows away from the main window's files", async () => {
    files.set("/home/me/.config/quillory/session.json", '{"tabs":[]}');
    files.set("/home/me/.config/quillory/pdf-builder.json", '{"v":2}');
    const bridge = await bridgeOfWindow("win-1");
    expect(bridge.isMainWindow).toBe(false);
    expect(await bridge.loadSession()).toBeNull();
    expect(await bridge.loadBuilderState()).toBeNull();
    await bridge.saveSession({ tabs: ["lost"] });
    await bridge.saveBuilderState("{}");
    expect(files.get("/home/me/.config/quillory/session.json")).toBe(
      '{"tabs":[]}',
    );
    expect(files.get("/home/me/.config/quillory/pdf-builder.json")).toBe(
      '{"v":2}',
    );
  });

  it.each([
    ["saveSession", "Failed to save session"],
    ["saveBuilderState", "Failed to save PDF Builder state"],
  ] as const)(
    "%s logs a failed write instead of failing",
    async (name, message) => {
      const errors = vi.spyOn(console, "error").mockImplementation(() => {});
      writeFailure = "Failed to write /x: Read-only file system (os error 30)";
      const bridge = await bridgeOfWindow("main");
      await expect(bridge[name]("{}")).resolves.toBeUndefined();
      expect(errors).toHaveBeenCalledWith(message, writeFailure);
    },
  );
});

describe("file commands", () => {
  it("sends bytes and texts to write as raw payloads", async () => {
    host.invoke.mockResolvedValue(null);
    const bridge = await bridgeOfWindow("main");
    await bridge.writeBinary("/a.bin", new Uint8Array([0, 128, 255]));
    expect(host.invoke).toHaveBeenLastCalledWith("write_binary", {
      path: "/a.bin",
      data: new Uint8Array([0, 128, 255]),
    });
    await bridge.writeText("/a.md", "# Title");
    expect(host.invoke).toHaveBeenLastCalledWith("write_text", {
      path: "/a.md",
      content: "# Title",
    });
  });
});
