import { beforeEach, describe, expect, it, vi } from "vitest";
import { createTab } from "../documents/tabRecord";
import { tabPayload } from "../tabs/tabPayload";

const disk = new Map<string, string>();
const open: string[] = [];

vi.mock("../host/bridge", async (original) => ({
  ...(await original<typeof import("../host/bridge")>()),
  appConfigDir: async () => "/c",
  joinPath: (...parts: string[]) => parts.join("/"),
  listDir: async (folder: string) =>
    [...disk.keys()].filter((path) => path.startsWith(`${folder}/`)).sort(),
  openWindows: async () => [...open],
  pathExists: async (path: string) =>
    [...disk.keys()].some((file) => file.startsWith(`${path}/`)),
  readText: async (path: string) => disk.get(path) ?? "",
  writeText: async (path: string, text: string) => void disk.set(path, text),
}));

const { restoreKeptWindowTabs, forgetRestoredWindowTabs } =
  await import("./windowTabs");

const dirty = (title: string) =>
  createTab({ title, content: `${title} unsaved`, savedContent: "" });

const win1 = `[${tabPayload(dirty("b"))}]`;

describe("restoring other windows' kept tabs", () => {
  beforeEach(() => {
    disk.clear();
    open.length = 0;
    disk.set("/c/session-windows/win-0.json", `[${tabPayload(dirty("a"))}]`);
    disk.set("/c/session-windows/win-1.json", win1);
  });

  it.each([
    ["a start with no other window", ["main"], ["a", "b"]],
    ["a reload of the main page while win-1 runs", ["main", "win-1"], ["a"]],
  ])(
    "takes in only closed windows' tabs: %s",
    async (_name, labels, titles) => {
      open.push(...labels);
      const adopted: string[] = [];
      await restoreKeptWindowTabs(
        (tab) => adopted.push(tab.title),
        () => [],
      );
      expect(adopted).toEqual(titles);
      await forgetRestoredWindowTabs();
      // The running window's file is left for it; taken ones are emptied.
      expect(disk.get("/c/session-windows/win-1.json")).toBe(
        labels.includes("win-1") ? win1 : "[]",
      );
      expect(disk.get("/c/session-windows/win-0.json")).toBe("[]");
    },
  );
});
