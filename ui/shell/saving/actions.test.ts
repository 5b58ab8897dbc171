import { beforeEach, describe, expect, it, vi } from "vitest";
import { settleMessage, useMessages } from "../../controls/messages";
import { DEFAULT_SETTINGS } from "../../settings/defaults";
import { createTab, type TabRecord } from "../documents/tabRecord";
import { createSavingActions, type SavingState } from "./actions";
import { GUARD_MESSAGE } from "./saveGuard";
import { attachSessionWriter } from "../session/afterSave";

const host = vi.hoisted(() => ({
  connection: { mode: "app", label: "main", token: null },
  invoke:
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >(),
  invokeWithPayload:
    vi.fn<
      (
        command: string,
        args: Record<string, unknown>,
        key: string,
        payload: unknown,
      ) => Promise<unknown>
    >(),
  assetUrl: (path: string) => path,
}));
vi.mock("../host/transport", () => host);

/** Path to identity; a file's text is in `texts`. */
let identities: Map<string, string>;
let texts: Map<string, string>;
let dialogAnswers: unknown[];
/** The answers to the next questions the user is asked, in order. */
let questionAnswers: boolean[];
let state: SavingState;
/** Runs inside the next write, before it lands. */
let duringWrite: (() => void) | null;

const store = {
  get: () => state,
  set: (patch: Partial<SavingState>) => {
    state = { ...state, ...patch };
  },
};

function withTabs(...tabs: TabRecord[]) {
  state = { ...state, tabs };
  return tabs;
}

const tab = (id: string) => state.tabs.find((open) => open.id === id);
const messages = () =>
  useMessages
    .getState()
    .waiting.filter((message) => message.cancelLabel === null)
    .map((message) => [message.title, message.text]);

// The user answers each question as it comes, from `questionAnswers`.
useMessages.subscribe(({ waiting: [shown] }) => {
  if (shown?.cancelLabel != null && questionAnswers.length > 0)
    settleMessage(questionAnswers.shift()!);
});

beforeEach(() => {
  identities = new Map([
    ["/d/a.md", "id-a"],
    ["/d/b.md", "id-b"],
  ]);
  texts = new Map();
  dialogAnswers = [];
  questionAnswers = [];
  useMessages.setState({ waiting: [] });
  duringWrite = null;
  state = {
    tabs: [],
    ready: true,
    settings: DEFAULT_SETTINGS,
    savingTabs: {},
    savedTabs: {},
    editorEpoch: 0,
  };
  host.invoke.mockReset().mockImplementation(async (command, args = {}) => {
    const path = String(args.path);
    switch (command) {
      case "path_exists":
        return identities.has(path);
      case "file_identity":
        return identities.get(path) ?? null;
      case "assets_root":
        return "/assets";
      case "move_dir_files":
        return [];
      case "dialog_save":
        return dialogAnswers.shift() ?? null;
      case "rename_file": {
        const target = `${path.slice(0, path.lastIndexOf("/"))}/${String(args.name)}`;
        identities.set(target, identities.get(path) ?? "new");
        identities.delete(path);
        return target;
      }
      default:
        return null;
    }
  });
  host.invokeWithPayload
    .mockReset()
    .mockImplementation(async (_command, args, _key, payload) => {
      duringWrite?.();
      duringWrite = null;
      const path = String(args.path);
      texts.set(path, String(payload));
      if (!identities.has(path)) identities.set(path, `id-${path}`);
      return null;
    });
});

describe("saving a tab", () => {
  it("records what was written; edits during the write stay dirty", async () => {
    const [a] = withTabs(
      createTab({ path: "/d/a.md", fileIdentity: "id-a", content: "one" }),
    );
    store.set({
      tabs: [{ ...a!, content: "two" }],
    });
    duringWrite = () =>
      store.set({ tabs: [{ ...tab(a!.id)!, content: "three" }] });
    await createSavingActions(store).saveTab(a!.id);
    expect(texts.get("/d/a.md")).toBe("two");
    expect(tab(a!.id)).toMatchObject({ content: "three", savedContent: "two" });
  });

  it("records nothing when the tab was bound to another file meanwhile", async () => {
    const [a] = withTabs(
      createTab({ path: "/d/a.md", fileIdentity: "id-a", content: "x" }),
    );
    store.set({ tabs: [{ ...a!, content: "y" }] });
    duringWrite = () =>
      store.set({ tabs: [{ ...tab(a!.id)!, path: "/d/b.md" }] });
    await createSavingActions(store).saveTab(a!.id);
    expect(tab(a!.id)?.savedContent).toBe("x");
  });

  it("refuses a vanished file, marks the tab missing and writes nothing", async () => {
    const [a] = withTabs(
      createTab({ path: "/d/gone.md", fileIdentity: "id-g", content: "x" }),
    );
    await createSavingActions(store).saveTab(a!.id);
    expect(host.invokeWithPayload).not.toHaveBeenCalled();
    expect(tab(a!.id)?.missing).toBe(true);
    expect(messages()).toEqual([["Could not save", GUARD_MESSAGE]]);
  });

  it("asks before writing over a file changed on disk; autosave never does", async () => {
    const [a] = withTabs(
      createTab({
        path: "/d/a.md",
        fileIdentity: "id-a",
        content: "mine",
        savedContent: "theirs",
        changedOnDisk: true,
      }),
    );
    const actions = createSavingActions(store);
    await actions.autosaveTabs();
    questionAnswers = [false];
    await actions.saveTab(a!.id);
    expect(texts.has("/d/a.md")).toBe(false);
    expect(tab(a!.id)?.changedOnDisk).toBe(true);

    const written: string[] = [];
    let held = false;
    attachSessionWriter({
      hold: async () => {
        held = true;
        return () => (held = false);
      },
      soon: () => written.push(`${held}, ${tab(a!.id)!.savedContent}`),
    });
    questionAnswers = [true];
    await actions.saveTab(a!.id);
    attachSessionWriter(null);
    expect(texts.get("/d/a.md")).toBe("mine");
    expect(tab(a!.id)).toMatchObject({ savedContent: "mine" });
    expect(tab(a!.id)).not.toHaveProperty("changedOnDisk");
    // The session hears of the save as soon as it is recorded, while its writes are held.
    expect(written).toEqual(["true, mine"]);
  });

  it("writes once for two saves of the same text, twice after an edit between", async () => {
    const [a] = withTabs(createTab({ path: "/d/a.md", fileIdentity: "id-a" }));
    const actions = createSavingActions(store);
    store.set({ tabs: [{ ...a!, content: "v1" }] });
    await Promise.all([actions.saveTab(a!.id), actions.saveTab(a!.id)]);
    expect(host.invokeWithPayload).toHaveBeenCalledTimes(1);
    const first = actions.saveTab(a!.id);
    store.set({ tabs: [{ ...tab(a!.id)!, content: "v2" }] });
    await Promise.all([first, actions.saveTab(a!.id)]);
    expect(texts.get("/d/a.md")).toBe("v2");
    expect(tab(a!.id)?.savedContent).toBe("v2");
  });
});

describe("save as", () => {
  it("binds an untitled tab to the chosen file with the proposed name", async () => {
    const [u] = withTabs(
      createTab({ title: "Untitled-2", content: "t", savedContent: "" }),
    );
    dialogAnswers = ["/d/notes.txt"];
    await createSavingActions(store).saveTabAs(u!.id);
    const save = host.invoke.mock.calls.find(
      ([name]) => name === "dialog_save",
    );
    expect(save?.[1]?.defaultPath).toBe("Untitled-2.md");
    expect(tab(u!.id)).toMatchObject({
      path: "/d/notes.txt",
      title: "notes.txt",
      format: "txt",
      savedContent: "t",
      fileIdentity: "id-/d/notes.txt",
    });
    expect(state.settings.recentFiles).toEqual(["/d/notes.txt"]);
  });

  it("refuses a target another tab holds and changes nothing", async () => {
    const [, u] = withTabs(
      createTab({ path: "/d/a.md", fileIdentity: "id-a" }),
      createTab({ content: "t", savedContent: "" }),
    );
    dialogAnswers = ["/d/A-link.md"];
    identities.set("/d/A-link.md", "id-a");
    await createSavingActions(store).saveTabAs(u!.id);
    expect(host.invokeWithPayload).not.toHaveBeenCalled();
    expect(tab(u!.id)?.path).toBeNull();
    expect(messages()).toEqual([
      ["Could not save as", "That file is already open in another tab."],
    ]);
  });

  it.each([
    ["/d/out.rtf", "{\\rtf1", true],
    ["/d/out.html", "<!doctype html>", true],
    ["/d/out.txt", "# T\n\n- item", false],
  ])(
    "saving a note as %s converts it: %j, rebinding the tab: %s",
    async (target, start, exported) => {
      const [a] = withTabs(
        createTab({
          path: "/d/a.md",
          title: "a.md",
          fileIdentity: "id-a",
          content: "# T\n\n- item",
          savedContent: "",
        }),
      );
      dialogAnswers = [target];
      await createSavingActions(store).saveTabAs(a!.id);
      expect(texts.get(target)?.startsWith(start)).toBe(true);
      expect(tab(a!.id)).toMatchObject(
        exported
          ? { path: "/d/a.md", title: "a.md", savedContent: "" }
          : { path: target, title: "out.txt", format: "txt" },
      );
    },
  );

  it("leaves the tab as it was after a cancelled dialog, without a badge", async () => {
    const [u] = withTabs(createTab({ content: "t", savedContent: "" }));
    await createSavingActions(store).saveTabAs(u!.id);
    expect(tab(u!.id)?.path).toBeNull();
    expect(state.savedTabs).toEqual({});
    expect(state.savingTabs).toEqual({});
  });
});

describe("renaming", () => {
  it.each([
    ["draft", "/d/draft.md"],
    ["draft.txt", "/d/draft.txt"],
  ])("renames to %s", async (name, path) => {
    const [a] = withTabs(createTab({ path: "/d/a.md", fileIdentity: "id-a" }));
    await createSavingActions(store).renameTab(a!.id, name);
    expect(tab(a!.id)).toMatchObject({ path, title: path.slice(3) });
  });

  it.each([
    [
      "name.",
      "Enter a valid file name without folders, or a trailing space or period.",
    ],
    [
      "name ",
      "Enter a valid file name without folders, or a trailing space or period.",
    ],
    [
      "  ",
      "Enter a valid file name without folders, or a trailing space or period.",
    ],
    [
      "sub/name.md",
      "Enter a valid file name without folders, or a trailing space or period.",
    ],
    ["b.md", "That file is already open in another tab."],
  ])("refuses %j", async (name, message) => {
    const [a] = withTabs(
      createTab({ path: "/d/a.md", fileIdentity: "id-a" }),
      createTab({ path: "/d/b.md", fileIdentity: "id-b" }),
    );
    await expect(
      createSavingActions(store).renameTab(a!.id, name),
    ).rejects.toThrow(message);
    expect(tab(a!.id)?.path).toBe("/d/a.md");
  });
});

describe("autosave", () => {
  it("writes dirty tabs with a path, never untitled ones, and only when on", async () => {
    const [a, , u] = withTabs(
      createTab({ path: "/d/a.md", fileIdentity: "id-a" }),
      createTab({ path: "/d/b.md", fileIdentity: "id-b" }),
      createTab(),
    );
    store.set({
      tabs: state.tabs.map((open) =>
        open.id === a!.id || open.id === u!.id
          ? { ...open, content: "new" }
          : open,
      ),
      settings: { ...DEFAULT_SETTINGS, autosaveEnabled: false },
    });
    const actions = createSavingActions(store);
    await actions.autosaveTabs();
    expect(host.invokeWithPayload).not.toHaveBeenCalled();
    store.set({ settings: DEFAULT_SETTINGS });
    await actions.autosaveTabs();
    expect([...texts.keys()]).toEqual(["/d/a.md"]);
    expect(messages()).toEqual([]);
  });
});
