import { describe, expect, it } from "vitest";
import { hashBytes, SOURCE_ID } from "./sourceId";

describe("source ids", () => {
  it.each([
    ["abc", "ba7816bf8f01cfea414140de5dae2223"],
    ["", "e3b0c44298fc1c149afbf4c8996fb924"],
  ])(
    "are the first half of the SHA-256 digest of %j in lower-case hex",
    async (text, id) => {
      const got = await hashBytes(new TextEncoder().encode(text));
      expect(got).toBe(id);
      expect(SOURCE_ID.test(got)).toBe(true);
    },
  );
});
