import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_ACCENT } from "../../settings/defaults";
import { useDocumentStore } from "../store";

const host = vi.hoisted(() => ({
  connection: { mode: "app", label: "main", token: null },
  invoke:
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >(),
  invokeWithPayload: vi.fn(async () => null),
  assetUrl: (path: string) => path,
}));
vi.mock("../host/transport", () => host);

let files: Map<string, { text: string; identity: string }>;
const initialState = useDocumentStore.getState();
const store = () => useDocumentStore.getState();

function saved(fields: Record<string, unknown>) {
  return {
    path: null,
    title: "Untitled-1",
    content: "",
    savedContent: "",
    inkRev: 0,
    savedInkRev: 0,
    format: "md",
    sourceMode: false,
    ...fields,
  };
}

function renames() {
  return host.invoke.mock.calls.filter(([name]) => name === "rename_file");
}

beforeEach(() => {
  files = new Map();
  useDocumentStore.setState(initialState, true);
  host.invoke.mockReset().mockImplementation(async (command, args = {}) => {
    const path = String(args.path);
    switch (command) {
      case "app_config_dir":
        return "/cfg";
      case "path_exists":
        return files.has(path);
      case "file_identity":
        return files.get(path)?.identity ?? null;
      case "read_text": {
        const file = files.get(path);
        if (!file) throw "No such file or directory (os error 2)";
        return file.text;
      }
      default:
        return null;
    }
  });
});

function sessionFile(text: string) {
  files.set("/cfg/session.json", { text, identity: "s" });
}

describe("start-up", () => {
  it("restores tabs, the active tab and repaired settings", async () => {
    files.set("/d/clean.md", { text: "edited elsewhere", identity: "c" });
    sessionFile(
      JSON.stringify({
        tabs: [
          saved({ id: "u", content: "draft" }),
          saved({ id: "gone", path: "/d/gone.md", title: "gone.md" }),
          saved({
            id: "lost",
            path: "/d/lost.md",
            title: "lost.md",
            content: "unsaved",
            fileIdentity: "l",
          }),
          saved({
            id: "clean",
            path: "/d/clean.md",
            title: "clean.md",
            content: "old",
            savedContent: "old",
            fileIdentity: "c",
          }),
          { id: "junk", title: 5 },
        ],
        activeId: "lost",
        settings: {
          accent: "#3574F0",
          autosaveMinutes: 0,
          aiApiKey: "k",
          fontSize: 19,
        },
        panes: ["u", "gone"],
        paneSizes: [0.5, 0.5],
      }),
    );
    await store().init();
    const state = store();
    expect(state.ready).toBe(true);
    expect(
      state.tabs.map((tab) => [
        tab.id,
        tab.content,
        tab.savedContent,
        tab.missing,
      ]),
    ).toEqual([
      ["u", "draft", "", undefined],
      ["lost", "unsaved", "", true],
      ["clean", "edited elsewhere", "edited elsewhere", false],
    ]);
    expect(state.activeId).toBe("lost");
    expect(state.settings).toMatchObject({
      accent: DEFAULT_ACCENT,
      autosaveMinutes: 1,
      fontSize: 19,
    });
    expect(state.settings).not.toHaveProperty("aiApiKey");
    expect(state.panes).toEqual([]);
  });

  it("restores a valid split view, with equal widths for bad sizes", async () => {
    sessionFile(
      JSON.stringify({
        tabs: [
          saved({ id: "a", content: "1" }),
          saved({ id: "b", content: "2" }),
        ],
        activeId: "b",
        settings: {},
        panes: ["a", "b"],
        paneSizes: [0.95, 0.05],
      }),
    );
    await store().init();
    expect(store().panes).toEqual(["a", "b"]);
    expect(store().paneSizes).toEqual([]);
  });

  it.each([
    ["torn JSON", '{"tabs":[{"id":', true],
    ["JSON of another shape", "[1,2,3]", true],
    ["an object without tabs or settings", '{"tabs":5,"settings":"x"}', false],
  ])("starts cleanly from %s", async (_case, text, movedAside) => {
    sessionFile(text);
    await store().init();
    expect(store().ready).toBe(true);
    expect(store().tabs.map((tab) => tab.title)).toEqual(["Untitled-1"]);
    expect(store().settings.autosaveMinutes).toBe(5);
    expect(renames()).toEqual(
      movedAside
        ? [
            [
              "rename_file",
              {
                path: "/cfg/session.json",
                name: expect.stringMatching(
                  /^session\.unreadable-\d{8}-\d{6}\.json$/,
                ),
              },
            ],
          ]
        : [],
    );
  });
});
