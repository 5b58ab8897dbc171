import { history, undo } from "@codemirror/commands";
import { EditorView } from "@codemirror/view";
import { describe, expect, it, vi } from "vitest";
import { EMPTY_QUERY, findMatches, type FindQuery } from "./findMatching";
import {
  matchesOf,
  matchIndexFrom,
  replaceAllMatches,
  replaceMatch,
  setQuery,
} from "./findState";

const q = (text: string, options: Partial<FindQuery> = {}): FindQuery => ({
  ...EMPTY_QUERY,
  text,
  ...options,
});

const found = (text: string, query: FindQuery) =>
  findMatches(text, query).map(({ from, to }) => text.slice(from, to));

describe("find matching", () => {
  it.each<[string, string, FindQuery, string[]]>([
    ["a dot is literal", "a.b axb a.b", q("a.b"), ["a.b", "a.b"]],
    ["brackets and parens", "f(x) [y] (", q("("), ["(", "("]],
    ["an open bracket", "[a] [", q("["), ["[", "["]],
    ["a backslash", "a\\b \\", q("\\"), ["\\", "\\"]],
    ["a dollar", "$5 and $", q("$"), ["$", "$"]],
    ["a star and plus", "a*+b a*+", q("*+"), ["*+", "*+"]],
    ["case folds by default", "Cat cat CAT", q("cat"), ["Cat", "cat", "CAT"]],
    ["match case", "Cat cat CAT", q("cat", { caseSensitive: true }), ["cat"]],
    [
      "whole words only",
      "cat cats scat cat",
      q("cat", { wholeWord: true }),
      ["cat", "cat"],
    ],
    [
      "accented letters are word letters",
      "café caféx",
      q("café", { wholeWord: true }),
      ["café"],
    ],
    [
      "a regular expression when asked",
      "a1 b22 c",
      q("[a-z]\\d+", { regexp: true }),
      ["a1", "b22"],
    ],
    [
      "an invalid expression matches nothing",
      "a(b",
      q("(", { regexp: true }),
      [],
    ],
    ["empty matches are skipped", "ab", q("x*", { regexp: true }), []],
    ["an empty text matches nothing", "abc", q(""), []],
    ["astral characters", "😀a😀", q("😀"), ["😀", "😀"]],
  ])("%s", (_name, text, query, expected) => {
    expect(found(text, query)).toEqual(expected);
  });
});

function viewOf(doc: string, anchor = 0): EditorView {
  return new EditorView({
    doc,
    selection: { anchor },
    extensions: [history()],
    parent: document.body,
  });
}

describe("replacing", () => {
  it.each([
    ["$&x", "$&x b $&x"],
    ["$1", "$1 b $1"],
    ["$$", "$$ b $$"],
    ["$`'", "$`' b $`'"],
  ])(
    "inserts %s literally, everywhere, as one undo step",
    (insert, expected) => {
      const view = viewOf("a.c b a.c");
      setQuery(view, q("a.c"));
      expect(replaceAllMatches(view, insert)).toBe(2);
      expect(view.state.doc.toString()).toBe(expected);
      undo(view);
      expect(view.state.doc.toString()).toBe("a.c b a.c");
      view.destroy();
    },
  );

  it("replace all of cat by dog also replaces Cat when match case is off", () => {
    const view = viewOf("Cat and cat");
    setQuery(view, q("cat"));
    replaceAllMatches(view, "dog");
    expect(view.state.doc.toString()).toBe("dog and dog");
    view.destroy();
  });

  it("replaces one match with the caret after it and keeps the count current", () => {
    const view = viewOf("x one x two x");
    setQuery(view, q("x"));
    const matches = matchesOf(view)!;
    expect(matches.length / 2).toBe(3);
    const second = matchIndexFrom(matches, 1);
    expect(second).toBe(1);
    replaceMatch(view, { from: matches[2]!, to: matches[3]! }, "$1");
    expect(view.state.doc.toString()).toBe("x one $1 two x");
    expect(view.state.selection.main.head).toBe(8);
    expect(matchesOf(view)!.length / 2).toBe(2);
    expect(matchIndexFrom(matchesOf(view)!, 8)).toBe(1);
    expect(matchIndexFrom(matchesOf(view)!, 14)).toBe(-1);
    view.destroy();
  });
});

describe("the match list after edits", () => {
  const start = "cat a\ncatcat b\nno\ncat";
  it.each<[string, { from: number; to?: number; insert: string }[], FindQuery]>(
    [
      ["typing inside a match", [{ from: 7, insert: "x" }], q("cat")],
      ["typing a new match", [{ from: 16, insert: "cat" }], q("cat")],
      [
        "joining lines into a match",
        [{ from: 19, to: 20, insert: "" }],
        q("nocat"),
      ],
      ["splitting a line", [{ from: 8, insert: "\n" }], q("cat")],
      [
        "two edits at once",
        [
          { from: 0, insert: "cat" },
          { from: 20, insert: "cat" },
        ],
        q("cat"),
      ],
      [
        "whole words around the edit",
        [{ from: 9, insert: " " }],
        q("cat", { wholeWord: true }),
      ],
      [
        "an expression",
        [{ from: 5, insert: "cat" }],
        q("c.t", { regexp: true }),
      ],
    ],
  )("stay those of a full count: %s", (_name, changes, query) => {
    const view = viewOf(start);
    setQuery(view, query);
    view.dispatch({ changes });
    const text = view.state.doc.toString();
    expect(matchesOf(view)).toEqual(
      findMatches(text, query).flatMap(({ from, to }) => [from, to]),
    );
    view.destroy();
  });
});

describe("counting a long note", () => {
  it("reports the total later, in the background, and the same as a full count", async () => {
    const text = "a cat and a dog\n".repeat(20_000);
    const view = viewOf(text);
    setQuery(view, q("a"));
    expect(matchesOf(view)).toBeNull();
    await vi.waitFor(() => expect(matchesOf(view)).not.toBeNull(), {
      timeout: 10_000,
    });
    expect(matchesOf(view)!.length / 2).toBe(findMatches(text, q("a")).length);
    view.dispatch({ changes: { from: 0, insert: "a" } });
    expect(matchesOf(view)!.length / 2).toBe(20_000 * 4 + 1);
    view.destroy();
  });
});
