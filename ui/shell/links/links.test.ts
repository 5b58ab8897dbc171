import { describe, expect, it } from "vitest";
import {
  linkTextFor,
  queryResults,
} from "../../editor/wikilinks/pickerResults";
import { pageMatchIn } from "../../editor/wikilinks/workspace";
import { backlinksIn } from "./backlinks";
import { creationPlan } from "./openWikilink";
import { rewriteLinks } from "./renameLinks";

describe("the picker's link text", () => {
  it.each<[string, string | null, string | null]>([
    ["/w/sub/Target.md", "/w/note.md", "[[sub/Target]]"],
    ["/W/Sub/t.txt", "/w/note.md", "[[Sub/t.txt]]"],
    ["/far/Far Note.md", "/w/note.md", "[[/far/Far Note.md|Far Note]]"],
    ["/far/x.md", null, "[[/far/x.md|x]]"],
    ["/far/[[x.md", "/w/n.md", "[[/far/[[x.md|x]]"],
    ["/far/.md", "/w/n.md", "[[/far/.md|link]]"],
    ["/w/a]b.md", "/w/n.md", null],
    ["/w/a|b.md", "/w/n.md", null],
  ])("%s from %s", (path, docPath, expected) => {
    expect(linkTextFor(path, docPath)).toBe(expected);
  });

  it("ranks names starting with the query first, then shorter names, without the note itself", () => {
    expect(
      queryResults(
        "pl",
        ["/w/Apple.md", "/w/img.png", "/w/note.md"],
        ["/w/plans-long.md", "/w/plan.md", "/w/APPLE.md", "/w/note.md"],
        "/w/note.md",
      ),
    ).toEqual(["/w/plan.md", "/w/plans-long.md", "/w/Apple.md"]);
  });
});

describe("creating a missing page", () => {
  it.each<[string, string | null, string]>([
    ["New", "/w", "create /w/New.md"],
    ["sub/New.txt", "/w", "create /w/sub/New.txt"],
    [
      "../up",
      "/w/a",
      "refuse That link points outside this folder (/w/up.md), so it was not created.",
    ],
    [
      "New",
      null,
      'refuse Save this note first. Quillory creates "New.md" in the same folder as the note.',
    ],
    [
      "a:b",
      "/w",
      "refuse Use a page name without invalid file name characters.",
    ],
    [
      "what?",
      "/w",
      "refuse Use a page name without invalid file name characters.",
    ],
    [
      "trailing.",
      "/w",
      "refuse Use a page name without invalid file name characters.",
    ],
    ["//srv/x", "/w", "refuse That link target cannot be created."],
    ["/abs/New", "/w", "create /abs/New.md"],
  ])("%s from %s", (target, base, expected) => {
    const plan = creationPlan(target, base);
    expect(
      plan.kind === "create" ? `create ${plan.path}` : `refuse ${plan.message}`,
    ).toBe(expected);
  });
});

describe("links after a rename", () => {
  const files = [
    { path: "/w/a.md", name: "a.md" },
    { path: "/w/sub/c.md", name: "c.md" },
  ];
  const match = pageMatchIn(files, "/w");

  it.each<[string, string, string, string]>([
    [
      "a bare link and a labelled one",
      "/w/c.md",
      "[[a]] and [[a|L]]",
      "[[b]] and [[b|L]]",
    ],
    ["an extension is kept", "/w/c.md", "[[a.md]]", "[[b.md]]"],
    [
      "the folder part is kept",
      "/w/sub/c.md",
      "[[../a]] [[a]]",
      "[[../b]] [[b]]",
    ],
    [
      "other links stay",
      "/w/c.md",
      "[[ab]] [[x/a]] `[[a]]`",
      "[[ab]] [[x/a]] `[[a]]`",
    ],
  ])("%s", (_name, source, text, expected) => {
    expect(rewriteLinks(text, source, "/w/a.md", "b.md", match)).toBe(expected);
  });

  it("keeps a new name that is not Markdown whole", () => {
    expect(rewriteLinks("[[a]]", "/w/c.md", "/w/a.md", "a.txt", match)).toBe(
      "[[a.txt]]",
    );
  });

  it("finds backlinks with their line as context", () => {
    const text = "first\n  see [[a|A]] here  \n[[other]]";
    expect(backlinksIn("/w/sub/c.md", text, "/w/a.md", match)).toEqual([
      {
        source: "/w/sub/c.md",
        fileName: "c.md",
        context: "see [[a|A]] here",
        at: 12,
      },
    ]);
  });
});
