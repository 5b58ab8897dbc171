import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A folder of notes on a fake host whose reads finish only when released.
const host = vi.hoisted(() => ({
  files: new Map<string, string>(),
  reads: [] as string[],
  waiting: [] as (() => void)[],
}));

vi.mock("../host/bridge", () => ({
  findDocs: async () =>
    [...host.files.keys()].map((path) => ({
      path,
      name: path.slice(path.lastIndexOf("/") + 1),
      size: host.files.get(path)!.length,
      modified: 1,
    })),
  readText: (path: string) => {
    host.reads.push(path);
    return new Promise<string>((resolve) =>
      host.waiting.push(() => resolve(host.files.get(path) ?? "")),
    );
  },
  pathExists: async () => false,
}));

const { loadWorkspace, workspace } =
  await import("../../editor/wikilinks/workspace");
const { updateIndexEntry, indexSourcesOf } = await import("./linkIndex");

const tick = () => new Promise((resolve) => setTimeout(resolve));

/** Lets every read finish until `loads` are done. */
async function finish(...loads: Promise<void>[]) {
  let done = false;
  void Promise.all(loads).then(() => (done = true));
  while (!done) {
    for (const release of host.waiting.splice(0)) release();
    await tick();
  }
}

describe("loading a workspace", () => {
  beforeEach(() => {
    host.files.clear();
    host.reads.length = 0;
    for (let i = 0; i < 40; i++)
      host.files.set(`C:/ws/n${i}.md`, `note ${i} [[n${(i + 1) % 40}]]`);
  });

  it("a reload while reading carries on from what was read instead of starting over", async () => {
    const first = loadWorkspace("C:/ws");
    await tick();
    // Some notes come in, then the window regains the focus twice.
    for (let i = 0; i < 3; i++) {
      for (const release of host.waiting.splice(0)) release();
      await tick();
    }
    await finish(first, loadWorkspace("C:/ws"), loadWorkspace("C:/ws"));
    expect(workspace().files).toHaveLength(40);
    expect(workspace().loading).toBe(false);
    expect(new Set(host.reads).size).toBe(40);
    expect(host.reads.length).toBeLessThan(40 + 8 * 2);
  });

  it("reads again only notes whose size or time changed", async () => {
    await finish(loadWorkspace("C:/ws"));
    host.reads.length = 0;
    host.files.set("C:/ws/n3.md", "changed, longer text");
    await finish(loadWorkspace("C:/ws"));
    expect(host.reads).toEqual(["C:/ws/n3.md"]);
    expect(
      workspace().files.find((f) => f.path === "C:/ws/n3.md")?.content,
    ).toBe("changed, longer text");
  });
});

describe("the link index in local storage", () => {
  afterEach(() => vi.useRealTimers());

  it("writes many updates made together once, and keeps every entry", async () => {
    vi.useFakeTimers();
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    for (let i = 0; i < 50; i++)
      await updateIndexEntry(`C:/other/s${i}.md`, `[[C:/other/t${i % 5}.md]]`);
    expect(setItem).not.toHaveBeenCalled();
    await vi.runAllTimersAsync();
    expect(setItem).toHaveBeenCalledTimes(1);
    const stored = JSON.parse(localStorage.getItem("quillory.linkIndex")!);
    expect(Object.keys(stored)).toHaveLength(50);
    expect(indexSourcesOf("C:/other/t2.md")).toHaveLength(10);
  });
});
