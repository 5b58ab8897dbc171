import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useMessages } from "../controls/messages";
import { onBeforeClose } from "./documents/beforeClose";
import { createTab, type TabRecord } from "./documents/tabRecord";
import { useDocumentStore } from "./store";

const host = vi.hoisted(() => ({
  connection: { mode: "app", label: "main", token: null },
  invoke:
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >(),
  invokeWithPayload: vi.fn(),
  assetUrl: (path: string) => path,
}));
vi.mock("./host/transport", () => host);

interface DiskFile {
  readonly text: string;
  readonly identity: string | null;
}

/** The files the mocked host knows; a link is a second path to the same record. */
let disk: Map<string, DiskFile>;
let launchPath: string | null;
let dialogAnswers: unknown[];

const initialState = useDocumentStore.getState();
const store = () => useDocumentStore.getState();

function calls(command: string) {
  return host.invoke.mock.calls.filter(([name]) => name === command);
}

function titles() {
  return store().tabs.map((tab) => tab.title);
}

function activeTitle() {
  return store().activeTab()?.title;
}

/** Puts tabs titled by the letters into the store, the one named active. */
function withTabs(
  names: string,
  active: string,
  extra: Partial<TabRecord> = {},
) {
  const tabs = [...names].map((name) => createTab({ title: name, ...extra }));
  useDocumentStore.setState({
    tabs,
    activeId: tabs.find((tab) => tab.title === active)?.id ?? null,
  });
  return tabs;
}

beforeEach(async () => {
  disk = new Map();
  launchPath = null;
  dialogAnswers = [];
  localStorage.clear();
  useDocumentStore.setState(initialState, true);
  useMessages.setState({ waiting: [] });
  host.invoke.mockReset().mockImplementation(async (command, args = {}) => {
    const path = String(args.path);
    switch (command) {
      case "take_launch_path":
        return launchPath;
      case "path_exists":
        return disk.has(path);
      case "file_identity":
        return disk.get(path)?.identity ?? null;
      case "read_text": {
        const file = disk.get(path);
        if (!file) throw "No such file or directory (os error 2)";
        return file.text;
      }
      case "list_dir":
        return [...disk.keys()].filter((file) => file.startsWith(`${path}/`));
      case "dialog_open":
        return dialogAnswers.shift() ?? null;
      default:
        return null;
    }
  });
  await store().init();
});

afterEach(() => vi.restoreAllMocks());

describe("starting", () => {
  it("starts with one empty untitled tab and the default settings", () => {
    expect(store().ready).toBe(true);
    expect(titles()).toEqual(["Untitled-1"]);
    expect(store().settings.autosaveMinutes).toBe(5);
  });

  it("opens the launch path as the active tab", async () => {
    disk.set("/n/plan.md", { text: "# Plan", identity: "dev:1" });
    launchPath = "/n/plan.md";
    await store().init();
    expect(titles()).toEqual(["Untitled-1", "plan.md"]);
    expect(store().activeTab()).toMatchObject({
      path: "/n/plan.md",
      content: "# Plan",
      savedContent: "# Plan",
      fileIdentity: "dev:1",
      format: "md",
    });
    expect(store().settings.recentFiles).toEqual(["/n/plan.md"]);
  });

  it("reaches the ready state when the launch path cannot be read", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    useDocumentStore.setState(initialState, true);
    const answer = host.invoke.getMockImplementation()!;
    host.invoke.mockImplementation((command, args) =>
      command === "take_launch_path"
        ? Promise.reject("channel closed")
        : answer(command, args),
    );
    await store().init();
    expect(store().ready).toBe(true);
    expect(titles()).toEqual(["Untitled-1"]);
    expect(errors).toHaveBeenCalledWith(
      "Failed to read launch path",
      "channel closed",
    );
  });
});

describe("untitled tabs", () => {
  it("names new tabs with the lowest free number per extension", () => {
    store().newTab();
    store().newTab("code", "python");
    store().newTab("txt");
    store().newCanvasTab({ bg: "letter", pages: 1 });
    expect(titles()).toEqual([
      "Untitled-1",
      "Untitled-2",
      "Untitled-1.py",
      "Untitled-3",
      "Untitled-1.pdf",
    ]);
    store().closeTab(store().tabs[0]!.id);
    store().newTab();
    expect(titles().at(-1)).toBe("Untitled-1");
    expect(activeTitle()).toBe("Untitled-1");
  });

  it("takes the default format from the settings", () => {
    store().setSettings({ defaultFormat: "txt" });
    store().newTab();
    expect(store().activeTab()?.format).toBe("txt");
  });

  it("keeps a single PDF Builder tab", () => {
    store().newPdfBuilderTab();
    store().newTab();
    store().newPdfBuilderTab();
    expect(titles()).toEqual(["Untitled-1", "PDF Builder", "Untitled-2"]);
    expect(activeTitle()).toBe("PDF Builder");
  });
});

describe("closing", () => {
  it.each([
    ["the active middle tab", "abc", "b", "b", "ac", "c"],
    ["the active last tab", "abc", "c", "c", "ab", "b"],
    ["the active first tab", "abc", "a", "a", "bc", "b"],
    ["an inactive tab", "abc", "a", "c", "ab", "a"],
    ["an unknown tab", "ab", "a", "zz", "ab", "a"],
  ])("closing %s", (_name, names, active, closing, left, nowActive) => {
    const tabs = withTabs(names, active);
    store().closeTab(tabs.find((tab) => tab.title === closing)?.id ?? "zz");
    expect(titles().join("")).toBe(left);
    expect(activeTitle()).toBe(nowActive);
  });

  it("replaces the last tab by a fresh Untitled-1", () => {
    const [only] = withTabs("a", "a", { content: "x", savedContent: "x" });
    store().closeTab(only!.id);
    expect(titles()).toEqual(["Untitled-1"]);
    expect(store().activeTab()).toMatchObject({ path: null, content: "" });
  });

  it("asks before closing a dirty tab only", () => {
    const [clean, dirty] = [
      createTab({ title: "clean" }),
      createTab({ title: "dirty", content: "x", savedContent: "" }),
    ];
    useDocumentStore.setState({ tabs: [clean!, dirty!], activeId: clean!.id });
    store().attemptCloseTab(dirty!.id);
    expect(store().confirmCloseId).toBe(dirty!.id);
    store().attemptCloseTab(clean!.id);
    expect(titles()).toEqual(["dirty"]);
    store().closeTab(dirty!.id);
    expect(store().confirmCloseId).toBeNull();
  });

  it("runs every before-close handler even when one throws", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: (string | null)[] = [];
    const removers = [
      onBeforeClose(() => {
        throw new Error("broken");
      }),
      onBeforeClose((id) => seen.push(id)),
    ];
    const [a] = withTabs("ab", "a");
    store().closeTab(a!.id);
    removers.forEach((remove) => remove());
    expect(seen).toEqual([a!.id]);
    expect(errors).toHaveBeenCalledWith(
      "Before-close handler failed",
      expect.any(Error),
    );
  });
});

describe("moving and adopting", () => {
  it.each([
    ["a right past c", "a", "c", "bcad"],
    ["d left onto b", "d", "b", "adbc"],
    ["onto itself", "b", "b", "abcd"],
    ["an unknown tab", "x", "b", "abcd"],
  ])("moves %s", (_name, moving, target, order) => {
    const tabs = withTabs("abcd", "a");
    const id = (title: string) =>
      tabs.find((tab) => tab.title === title)?.id ?? title;
    store().moveTab(id(moving), id(target));
    expect(titles().join("")).toBe(order);
  });

  it.each([
    // name, open x.md's text, incoming text, strip afterwards, active, texts bound to /n/x.md
    [
      "a clean duplicate only activates",
      "",
      "",
      ["x.md", "y.md"],
      "x.md",
      [""],
    ],
    [
      "a dirty one replaces a clean open tab",
      "",
      "moved",
      ["x.md", "y.md"],
      "x.md",
      ["moved"],
    ],
    [
      "a dirty one beside a dirty open tab comes in without its file",
      "mine",
      "moved",
      ["x.md", "Untitled-1", "y.md"],
      "Untitled-1",
      ["mine"],
    ],
  ])("%s", (_name, openText, content, order, active, bound) => {
    const open = [
      createTab({
        title: "x.md",
        path: "/n/x.md",
        savedContent: "",
        content: openText,
      }),
      createTab({ title: "y.md", path: "/n/y.md" }),
    ];
    useDocumentStore.setState({ tabs: open, activeId: open[1]!.id });
    store().adoptTab(
      createTab({ title: "x.md", path: "/n/x.md", content, savedContent: "" }),
      1,
    );
    expect(titles()).toEqual(order);
    expect(activeTitle()).toBe(active);
    expect(new Set(store().tabs.map((tab) => tab.id)).size).toBe(order.length);
    const texts = (path: string | null) =>
      store()
        .tabs.filter((tab) => tab.path === path)
        .map((tab) => tab.content);
    expect(texts("/n/x.md")).toEqual(bound);
    // No text is ever lost: the moved text is somewhere in the strip.
    expect(store().tabs.some((tab) => tab.content === content)).toBe(true);
  });

  it("keeps the moved tab's id, unless this window already uses it", () => {
    const moved = createTab({ title: "Untitled-4", content: "![p](x.png)" });
    store().adoptTab(moved);
    store().adoptTab({ ...moved, content: "again" });
    const ids = store().tabs.map((tab) => tab.id);
    expect(ids[0]).toBe(moved.id);
    expect(ids[1]).not.toBe(moved.id);
    expect(new Set(ids).size).toBe(2);
  });

  it("replaces a lone empty untitled tab and clamps the index", () => {
    store().adoptTab(createTab({ title: "moved", content: "m" }), 7);
    expect(titles()).toEqual(["moved"]);
    store().adoptTab(createTab({ title: "next", content: "n" }), 7);
    expect(titles()).toEqual(["moved", "next"]);
  });
});

describe("split view", () => {
  it("ends when fewer than two panes remain and resets widths after a removal", () => {
    const tabs = withTabs("abcd", "a");
    const [a, b, c] = tabs.map((tab) => tab.id);
    store().splitTab(b!, 1);
    store().splitTab(c!, 2);
    expect(store().panes).toEqual([a, b, c]);
    expect(activeTitle()).toBe("c");
    store().setPaneSizes([0.5, 0.25, 0.25]);

    store().setActive(b!);
    useDocumentStore.setState({ tabs: store().tabs.filter((t) => t.id !== b) });
    expect(store().panes).toEqual([a, c]);
    expect(store().paneSizes).toEqual([]);
    // The removed active pane hands over to the pane now at its index.
    expect(activeTitle()).toBe("c");

    store().closeTab(a!);
    expect(store().panes).toEqual([]);
    expect(activeTitle()).toBe("c");
  });

  it("empties the widths when fewer than two panes are set", () => {
    withTabs("ab", "a");
    useDocumentStore.setState({ panes: [store().tabs[0]!.id], paneSizes: [1] });
    expect(store().panes).toEqual([]);
    expect(store().paneSizes).toEqual([]);
  });

  it("swaps panes with their widths and keeps the PDF Builder out", () => {
    const tabs = withTabs("ab", "a");
    store().newPdfBuilderTab();
    const builder = store().activeId!;
    store().setActive(tabs[0]!.id);
    store().splitTab(builder, 1);
    expect(store().panes).toEqual([]);
    store().splitTab(tabs[1]!.id, 1);
    store().setPaneSizes([0.3, 0.7]);
    store().swapPane(tabs[0]!.id, 1);
    expect(store().panes).toEqual([tabs[1]!.id, tabs[0]!.id]);
    expect(store().paneSizes).toEqual([0.7, 0.3]);
    store().closePane(tabs[1]!.id);
    expect(store().panes).toEqual([]);
  });
});

describe("opening files", () => {
  beforeEach(() => {
    const shared = { text: "shared", identity: "dev:7" };
    disk.set("/n/a.md", { text: "A", identity: "dev:1" });
    disk.set("/n/b.txt", { text: "B", identity: "dev:2" });
    disk.set("/n/link-to-a.md", { text: "A", identity: "dev:1" });
    disk.set("/n/s1.md", shared);
    disk.set("/n/u1.md", { text: "U1", identity: null });
    disk.set("/n/u2.md", { text: "U2", identity: null });
  });

  it("recognises an open file by path or identity and reads nothing", async () => {
    await store().openPaths(["/n/a.md", "/n/b.txt"]);
    host.invoke.mockClear();
    await store().openPaths(["/n/link-to-a.md"]);
    // A link leads to the open tab, which keeps its own name and path.
    expect(titles()).toEqual(["Untitled-1", "a.md", "b.txt"]);
    expect(activeTitle()).toBe("a.md");
    expect(store().tabs[1]!.path).toBe("/n/a.md");
    expect(calls("read_text")).toEqual([]);
    await store().openPaths(["/n/b.txt"]);
    expect(activeTitle()).toBe("b.txt");
    expect(calls("read_text")).toEqual([]);
  });

  it("never takes two files of unknown identity for the same file", async () => {
    // A record that came in as JSON can carry an identity of null; its file is gone.
    const handed = JSON.parse(
      JSON.stringify({
        ...createTab({ title: "gone.md", path: "/n/gone.md", content: "U1" }),
        fileIdentity: null,
      }),
    ) as TabRecord;
    store().adoptTab(handed);
    await store().openPaths(["/n/u2.md"]);
    expect(store().tabs.map((tab) => tab.content)).toEqual(["U1", "U2"]);
  });

  it("logs a failing path and opens the others", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await store().openPaths(["/n/gone.md", "/n/b.txt", "/n/page.html"]);
    expect(titles()).toEqual(["Untitled-1", "b.txt"]);
    expect(activeTitle()).toBe("b.txt");
    expect(store().tabs[1]).toMatchObject({ format: "txt", content: "B" });
    expect(errors).toHaveBeenCalledWith(
      "Failed to open",
      "/n/gone.md",
      "No such file or directory (os error 2)",
    );
    expect(errors.mock.calls.map((call) => call[1])).toContain("/n/page.html");
  });

  it("keeps the recent entry and the tab of a file that vanished", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await store().openPaths(["/n/a.md"]);
    disk.delete("/n/a.md");
    await store().openPaths(["/n/a.md"]);
    expect(titles()).toEqual(["Untitled-1", "a.md"]);
    expect(store().tabs[1]).toMatchObject({ missing: true, content: "A" });
    expect(store().settings.recentFiles).toEqual(["/n/a.md"]);
    expect(errors).toHaveBeenCalledWith(
      "Failed to open",
      "/n/a.md",
      expect.any(String),
    );
  });

  it("marks a replaced file missing and opens the new file beside it", async () => {
    await store().openPaths(["/n/a.md"]);
    disk.set("/n/a.md", { text: "new A", identity: "dev:9" });
    await store().openPaths(["/n/a.md"]);
    expect(
      store()
        .tabs.slice(1)
        .map((tab) => [tab.content, tab.missing]),
    ).toEqual([
      ["A", true],
      ["new A", undefined],
    ]);
  });

  it("keeps ten recent files, most recent first, without duplicates", async () => {
    for (let i = 0; i < 12; i++)
      disk.set(`/r/${i}.md`, { text: "", identity: `r:${i}` });
    await store().openPaths(Array.from({ length: 12 }, (_, i) => `/r/${i}.md`));
    await store().openPaths(["/r/5.md"]);
    expect(store().settings.recentFiles).toEqual(
      ["5", "11", "10", "9", "8", "7", "6", "4", "3", "2"].map(
        (n) => `/r/${n}.md`,
      ),
    );
  });

  it("probes each open tab once per batch, not once per path", async () => {
    await store().openPaths(["/n/a.md", "/n/b.txt"]);
    for (let i = 0; i < 20; i++)
      disk.set(`/m/${i}.md`, { text: "", identity: `m:${i}` });
    host.invoke.mockClear();
    await store().openPaths(Array.from({ length: 20 }, (_, i) => `/m/${i}.md`));
    expect(calls("path_exists")).toHaveLength(2);
    expect(calls("file_identity")).toHaveLength(22);
    expect(calls("read_text")).toHaveLength(20);
  });

  it("opens the notes of a chosen folder and what the open dialog returns", async () => {
    disk.set("/dir/one.md", { text: "1", identity: "d:1" });
    disk.set("/dir/two.TXT", { text: "2", identity: "d:2" });
    disk.set("/dir/pic.png", { text: "", identity: "d:3" });
    dialogAnswers = [["/dir"]];
    await store().openFolder();
    dialogAnswers = [["/n/a.md"]];
    await store().openDialog();
    expect(titles()).toEqual(["Untitled-1", "one.md", "two.TXT", "a.md"]);
  });
});

describe("document changes", () => {
  it("changes the language of an untitled code tab with its extension", async () => {
    store().newTab("code", "python");
    await store().setTabLang(store().activeId!, "rust");
    expect(store().activeTab()).toMatchObject({
      lang: "rust",
      title: "Untitled-1.rs",
    });
  });

  it("reports a language change that would need a rename and changes nothing", async () => {
    const tab = createTab({
      title: "a.py",
      path: "/n/a.py",
      format: "code",
      lang: "python",
    });
    useDocumentStore.setState({ tabs: [tab], activeId: tab.id });
    await store().setTabLang(tab.id, "rust");
    expect(store().activeTab()).toMatchObject({
      lang: "python",
      title: "a.py",
    });
    expect(useMessages.getState().waiting).toEqual([
      expect.objectContaining({
        title: "Could not change language",
        kind: "error",
      }),
    ]);
  });

  it("bumps the editor epoch only for keys that rebuild editors", () => {
    const epoch = () => store().editorEpoch;
    store().setSettings({ fontSize: 20 });
    expect(epoch()).toBe(0);
    store().setSettings({ indentation: 2 });
    // The same value again, and a value clamped to it, rebuild nothing.
    store().setSettings({ indentation: 2 });
    store().setSettings({ indentation: 2.2 });
    store().toggleSourceMode();
    expect(epoch()).toBe(2);
    expect(store().settings).toMatchObject({ fontSize: 20, indentation: 2 });
  });

  it("persists only the sidebar and ribbon flags", () => {
    store().toggleUI("sidebarOpen");
    store().setUI("focusMode", true);
    store().setUI("ribbonCollapsed", false);
    expect(store().ui).toMatchObject({ sidebarOpen: true, focusMode: true });
    expect({ ...localStorage }).toEqual({ "quillory.sidebarOpen": "true" });
  });

  it.each([
    [
      "openBuiltPdf",
      () => store().openBuiltPdf(new Uint8Array(), "Built"),
      "Opening a built PDF is not available yet",
    ],
  ])(
    "%s refuses plainly until its feature lands",
    async (_name, action, message) => {
      await expect(action()).rejects.toThrow(message);
      expect(titles()).toEqual(["Untitled-1"]);
    },
  );
});
