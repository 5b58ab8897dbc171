import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_ACCENT } from "../../settings/defaults";
import { useDocumentStore } from "../store";
import { useSessionNotices } from "./sessionNotices";
import { textHash } from "./tabTexts";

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

let files: Map<string, { text: string | null; identity: string }>;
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

function setAside() {
  return host.invoke.mock.calls
    .filter(([name]) => name === "set_aside")
    .map(([, args]) => args);
}

beforeEach(() => {
  files = new Map();
  useSessionNotices.setState({ keptAside: [], writeError: null });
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
        if (file.text === null) throw "Is a directory (os error 21)";
        return file.text;
      }
      case "set_aside":
        return `${path}.aside`;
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

  it("brings tabs back from their texts files, each bound to its file as it is now", async () => {
    files.set("/d/same.md", { text: "on disk", identity: "same" });
    files.set("/d/changed.md", { text: "edited elsewhere", identity: "c2" });
    files.set("/d/replaced.md", { text: "new text", identity: "r2" });
    files.set("/d/saved.md", { text: "typed", identity: "s2" });
    const texts = (name: string, content: string, saved: unknown) =>
      files.set(`/cfg/session-texts/${name}`, {
        text: JSON.stringify({ content, saved }),
        identity: name,
      });
    const onDisk = { hash: textHash("on disk"), length: 7 };
    texts("u.json", "draft", "");
    texts("same.json", "typed", onDisk);
    texts("changed.json", "typed", onDisk);
    texts("saved.json", "typed", onDisk);
    sessionFile(
      JSON.stringify({
        tabs: [
          saved({
            id: "u",
            content: undefined,
            savedContent: undefined,
            texts: "u.json",
          }),
          ...["same", "changed", "saved"].map((id) =>
            saved({
              id,
              path: `/d/${id}.md`,
              title: `${id}.md`,
              content: undefined,
              savedContent: undefined,
              texts: `${id}.json`,
              fileIdentity: id === "same" ? "same" : "old",
            }),
          ),
          saved({
            id: "replaced",
            path: "/d/replaced.md",
            title: "replaced.md",
            content: undefined,
            savedContent: undefined,
            fileIdentity: "r1",
          }),
        ],
        activeId: "u",
        settings: {},
      }),
    );
    await store().init();
    expect(
      store().tabs.map((tab) => [
        tab.id,
        tab.content,
        tab.savedContent,
        tab.fileIdentity,
        tab.missing,
        tab.changedOnDisk,
      ]),
    ).toEqual([
      ["u", "draft", "", undefined, undefined, undefined],
      // Unsaved, and the file still holds the saved text.
      ["same", "typed", "on disk", "same", false, undefined],
      // Unsaved, and another program changed the file: marked, both kept.
      ["changed", "typed", "edited elsewhere", "c2", false, true],
      // Saved just before a crash: the file holds the typed text.
      ["saved", "typed", "typed", "s2", false, undefined],
      // Clean and replaced while closed: the file's text and identity.
      ["replaced", "new text", "new text", "r2", false, undefined],
    ]);
    expect(setAside()).toEqual([]);
  });

  it.each([
    ["torn JSON", '{"tabs":[{"id":', false],
    ["JSON of another shape", "[1,2,3]", false],
    ["a folder in its place", null, false],
    ["tabs that are not a list", '{"tabs":"x","settings":{}}', true],
    ["settings that are not an object", '{"tabs":[],"settings":"x"}', true],
    [
      "recent files that are not a list",
      '{"tabs":[],"settings":{"recentFiles":"x"}}',
      true,
    ],
    [
      "a tab whose content is a number",
      `{"tabs":[${JSON.stringify({ ...saved({ id: "a" }), content: 12 })}],"settings":{}}`,
      true,
    ],
  ])(
    "starts cleanly from %s and keeps it aside",
    async (_case, text, copied) => {
      sessionFile(text as string);
      await store().init();
      expect(store().ready).toBe(true);
      expect(store().tabs.map((tab) => tab.title)).toEqual(["Untitled-1"]);
      expect(store().settings.autosaveMinutes).toBe(5);
      expect(store().settings.recentFiles).toEqual([]);
      expect(setAside()).toEqual([{ path: "/cfg/session.json", copy: copied }]);
      expect(useSessionNotices.getState().keptAside).toEqual([
        "/cfg/session.json.aside",
      ]);
    },
  );

  it("keeps a session read as it stood where it is", async () => {
    sessionFile(
      JSON.stringify({
        tabs: [saved({ id: "a", content: "x" })],
        activeId: "a",
        settings: { fontSize: 99 },
      }),
    );
    await store().init();
    expect(store().settings.fontSize).toBe(40);
    expect(setAside()).toEqual([]);
  });
});
