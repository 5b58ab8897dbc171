import { describe, expect, it } from "vitest";
import { createTab } from "../documents/tabRecord";
import { tabFromPayload, tabPayload } from "./tabPayload";

describe("a tab handed to another window", () => {
  const text = "x".repeat(1000);
  it.each([
    ["a clean tab sends its text once", text, text, 1],
    ["a dirty tab keeps its saved text", `${text}!`, text, 2],
    ["an untitled tab with nothing saved", text, "", 1],
  ])("%s", (_name, content, savedContent, copies) => {
    const tab = createTab({
      title: "n.md",
      path: "/n/n.md",
      content,
      savedContent,
    });
    const payload = tabPayload(tab);
    expect(payload.split(text).length - 1).toBe(copies);
    expect(tabFromPayload(JSON.parse(payload))).toMatchObject({
      id: tab.id,
      content,
      savedContent,
    });
  });

  it("still reads a payload that carries both texts", () => {
    const tab = createTab({ content: "a", savedContent: "a" });
    expect(tabFromPayload({ ...tab })).toMatchObject({
      content: "a",
      savedContent: "a",
    });
  });
});
