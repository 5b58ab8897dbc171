import { describe, expect, it } from "vitest";
import { assetUrl } from "../shell/host/transport";
import { resolveImageSource } from "./imageSources";

describe("image sources", () => {
  it.each<[string, string | null, string | null]>([
    ["https://x.org/a.png", "/n/a.md", "https://x.org/a.png"],
    ["data:image/png;base64,AA", null, "data:image/png;base64,AA"],
    ["img/a.png", "/n/a.md", assetUrl("/n/img/a.png")],
    ["../a.png", "/n/sub/a.md", assetUrl("/n/a.png")],
    ["img/a.png", null, "img/a.png"],
    ["/abs/a.png", null, assetUrl("/abs/a.png")],
    ["C:\\pics\\a.png", null, assetUrl("C:\\pics\\a.png")],
    ["file:///C:/pics/a%20b.png", null, assetUrl("C:/pics/a b.png")],
    // Network shares are refused before anything resolves them.
    ["//server/share/a.png", "/n/a.md", null],
    ["\\\\server\\share\\a.png", "/n/a.md", null],
    ["/\\server/a.png", "/n/a.md", null],
    ["\\/server/a.png", "/n/a.md", null],
    ["file:////server/share/a.png", "/n/a.md", null],
  ])("%s in %s", (source, docPath, url) => {
    expect(resolveImageSource(source, docPath)).toBe(url);
  });
});
