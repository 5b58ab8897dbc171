import { describe, expect, it } from "vitest";
import { openableLink } from "./linkTargets";

describe("openableLink", () => {
  it.each([
    ["https://example.com/a?b=c#d", "https://example.com/a?b=c#d"],
    ["http://example.com", "http://example.com"],
    ["MAILTO:someone@example.com", "MAILTO:someone@example.com"],
    ["HtTpS://example.com", "HtTpS://example.com"],
    ["  https://example.com  ", "https://example.com"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["java\nscript:alert(1)", null],
    ["https://exa\tmple.com", null],
    ["https://example.com/\u0000", null],
    ["file:///etc/passwd", null],
    ["ftp://example.com/f", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["vbscript:msgbox", null],
    ["//example.com", null],
    ["example.com", null],
    ["https", null],
    ["", null],
    [undefined, null],
    [42, null],
  ])("%j → %j", (url, expected) => {
    expect(openableLink(url)).toBe(expected);
  });
});
