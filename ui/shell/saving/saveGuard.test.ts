import { describe, expect, it, vi } from "vitest";
import { GUARD_MESSAGE, guardRefuses, runSaveGuard } from "./saveGuard";

describe("save guard", () => {
  it.each([
    [
      "file gone",
      { fileIdentity: "id1" },
      { exists: false, identity: null },
      true,
    ],
    [
      "file replaced",
      { fileIdentity: "id1" },
      { exists: true, identity: "id2" },
      true,
    ],
    [
      "same file",
      { fileIdentity: "id1" },
      { exists: true, identity: "id1" },
      false,
    ],
    [
      "identity unknown on either side",
      {},
      { exists: true, identity: "id2" },
      false,
    ],
    [
      "probe cannot tell",
      { fileIdentity: "id1" },
      { exists: true, identity: null },
      false,
    ],
    [
      "missing, back with another identity",
      { fileIdentity: "id1", missing: true },
      { exists: true, identity: null },
      true,
    ],
    [
      "missing, back as itself",
      { fileIdentity: "id1", missing: true },
      { exists: true, identity: "id1" },
      false,
    ],
  ])("%s", (_case, tab, probe, refused) => {
    expect(guardRefuses(tab, probe)).toBe(refused);
  });

  it("marks the tab and fails with the guard's message", async () => {
    const markMissing = vi.fn();
    const host = {
      pathExists: async () => false,
      fileIdentity: async () => null,
    };
    await expect(
      runSaveGuard(host, { path: "/n.md", fileIdentity: "x" }, markMissing),
    ).rejects.toThrow(GUARD_MESSAGE);
    expect(markMissing).toHaveBeenCalledOnce();
  });
});
