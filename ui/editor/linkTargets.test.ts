import { describe, expect, it } from "vitest";
import { headingSlug, linkAction } from "./linkTargets";

describe("link targets", () => {
  it.each([
    ["https://a.com/x", "/n/a.md", { kind: "url", url: "https://a.com/x" }],
    ["example.com", null, { kind: "url", url: "https://example.com" }],
    ["mailto:a@b.org", null, { kind: "url", url: "mailto:a@b.org" }],
    ["javascript:alert(1)", "/n/a.md", null],
    ["JavaScript:alert(1)", "/n/a.md", null],
    ["file:///etc/passwd", "/n/a.md", null],
    ["data:text/html,x", "/n/a.md", null],
    ["", "/n/a.md", null],
    ["#My%20Title", null, { kind: "heading", slug: "my title" }],
    ["#%E0%A4%A", null, { kind: "heading", slug: "%e0%a4%a" }],
    ["other.md", "/n/a.md", { kind: "document", path: "/n/other.md" }],
    [
      "./sub/b%20c.md#part",
      "/n/a.md",
      { kind: "document", path: "/n/sub/b c.md" },
    ],
    ["../up.txt", "/n/d/a.md", { kind: "document", path: "/n/up.txt" }],
    ["sub/../../x.md", "/n/a.md", { kind: "document", path: "/x.md" }],
    ["../../x.md", "/n/a.md", null],
    ["/etc/x.md", "/n/a.md", null],
    ["C:/x.md", "C:\\n\\a.md", null],
    ["b.md", "C:\\n\\a.md", { kind: "document", path: "C:\\n\\b.md" }],
    ["other.md", null, null],
    ["sub/a.mdown", "/n/a.md", { kind: "document", path: "/n/sub/a.mdown" }],
    ["b.MKD", "/n/a.md", { kind: "document", path: "/n/b.MKD" }],
    ["c.markdown", "/n/a.md", { kind: "document", path: "/n/c.markdown" }],
    [
      "example.io/path",
      "/n/a.md",
      { kind: "url", url: "https://example.io/path" },
    ],
    // Local targets that are not notes never reach the opener.
    ["./a.pdf", "/n/a.md", null],
    ["../b.png", "/n/a.md", null],
    ["/etc/passwd", "/n/a.md", null],
    ["//evil.example", "/n/a.md", null],
    ["\\\\server\\x", "/n/a.md", null],
    ["report.pdf", "/n/a.md", null],
    ["notes", "/n/a.md", null],
  ])("%j from %j", (target, doc, expected) => {
    expect(linkAction(target, doc)).toEqual(expected);
  });

  it.each([
    ["Hello, World!", "hello-world"],
    ["  Ünïcode  title_x ", "ünïcode-title_x"],
  ])("slug of %j", (text, slug) => {
    expect(headingSlug(text)).toBe(slug);
  });
});
