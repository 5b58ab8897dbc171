import { describe, expect, it } from "vitest";
import { fixedContext, resolveTarget } from "./resolveTarget";
import { candidatePaths, normalisePath } from "./wikilinkPaths";
import { scanWikilinks } from "./wikilinkSyntax";

const links = (text: string) =>
  scanWikilinks(text).map((link) =>
    link.hasLabel ? `${link.target}|${link.label}` : link.target,
  );

describe("link recognition", () => {
  it.each<[string, string, string[]]>([
    ["a bare page", "see [[Page]] here", ["Page"]],
    ["a label", "[[a|Label]]", ["a|Label"]],
    ["an empty label", "[[a|]]", ["a|"]],
    ["the target is trimmed, the label kept", "[[  a b  |  L ]]", ["a b|  L "]],
    ["a blank target is no link", "[[  ]] [[|x]]", []],
    ["two on a line", "[[a]] and [[b|B]]", ["a", "b|B"]],
    ["escaped by one backslash", "\\[[a]]", []],
    ["two backslashes escape each other", "\\\\[[a]]", ["a"]],
    ["never across lines", "[[a\nb]]", []],
    ["a label without brackets", "[[a|b]c]]", []],
    ["inside inline code", "`[[a]]` and ``x [[b]]``", []],
    ["after inline code", "`code` [[a]]", ["a"]],
    ["in a fenced block", "```\n[[a]]\n```\n[[b]]", ["b"]],
    ["in a tilde fence", "~~~~\n[[a]]\n~~~\n[[b]]\n~~~~\n[[c]]", ["c"]],
    ["an unclosed fence runs to the end", "x\n```js\n[[a]]\n\n[[b]]", []],
    ["a fence indented four spaces is no fence", "    ```\n[[a]]", ["a"]],
    ["an indented code line", "    [[a]]\n\t[[b]]\n   [[c]]", ["c"]],
    ["a four-space list continuation line", "- item\n    [[a]]", []],
    [
      "markup is kept as text",
      "[[<img src=x onerror=a()>|<b>l</b>]]",
      ["<img src=x onerror=a()>|<b>l</b>"],
    ],
  ])("%s", (_name, text, expected) => {
    expect(links(text)).toEqual(expected);
  });

  it("reports positions of the whole link", () => {
    const [link] = scanWikilinks("ab [[x|y]] c");
    expect(link).toMatchObject({ from: 3, to: 10 });
  });
});

describe("paths", () => {
  it.each<[string, string]>([
    ["/a/./b//c", "/a/b/c"],
    ["/a/b/../c", "/a/c"],
    ["/a/../../../b", "/b"],
    ["C:\\x\\..\\..\\y", "C:/y"],
  ])("normalises %s", (path, expected) => {
    expect(normalisePath(path)).toBe(expected);
  });

  it.each<[string, string | null, string[]]>([
    [
      "note",
      "/w",
      [
        "/w/note.md",
        "/w/note.markdown",
        "/w/note.mdown",
        "/w/note.mkd",
        "/w/note.txt",
      ],
    ],
    ["sub/n.TXT", "/w", ["/w/sub/n.TXT"]],
    ["/abs/n.md", null, ["/abs/n.md"]],
    ["../../../../n.md", "/w/a", ["/n.md"]],
    ["//srv/x", "/w", []],
    ["x.md", "//srv/share", []],
    ["x.md", null, []],
    ["..", "/", []],
  ])("candidates of %s against %s", (target, base, expected) => {
    expect(candidatePaths(target, base)).toEqual(expected);
  });
});

describe("resolution over a workspace", () => {
  const files = [
    { path: "/w/a/Plan.md", name: "Plan.md" },
    { path: "/w/b/plan.md", name: "plan.md" },
    { path: "/w/deep/er/Only.md", name: "Only.md" },
    { path: "/w/two.txt", name: "two.txt" },
    { path: "/w/two.md", name: "two.md" },
  ];
  const onDisk = new Set(["/w/x.md", "/w/x.txt", "/outside/y.md"]);
  const context = fixedContext(files, "/w", (path) => onDisk.has(path));
  const pendingContext = fixedContext(files, "/w", () => "pending");

  it.each<[string, string, string | null, string | null]>([
    [
      "a bare name finds a document in a subfolder",
      "only",
      "/w",
      "/w/deep/er/Only.md",
    ],
    ["the current folder wins between two", "Plan", "/w/b", "/w/b/plan.md"],
    [
      "the other folder's note is taken from there",
      "plan",
      "/w/a",
      "/w/a/Plan.md",
    ],
    ["with neither, the first by path", "plan", "/w/deep", "/w/a/Plan.md"],
    ["a page name ignores the extension", "plan.md", "/w/b", "/w/b/plan.md"],
    [".md is tried before .txt", "sub/../x", "/w", "/w/x.md"],
    [
      "a path with an extension is taken as it is",
      "./two.txt",
      "/w",
      "/w/two.txt",
    ],
    [
      "`..` never climbs above the root",
      "../../../outside/y",
      "/w/a",
      "/outside/y.md",
    ],
    ["a network target has no candidate", "//srv/x", "/w", null],
    ["a missing page", "nowhere", "/w", null],
  ])("%s", (_name, target, base, expected) => {
    expect(resolveTarget(target, base, context).path).toBe(expected);
  });

  it("a target still being checked counts as existing until the answer", () => {
    expect(resolveTarget("new", "/w", pendingContext)).toEqual({
      path: "/w/new.md",
      missing: false,
    });
    expect(resolveTarget("new", "/w", context)).toEqual({
      path: null,
      missing: true,
    });
  });
});
