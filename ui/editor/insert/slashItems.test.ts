import { describe, expect, it } from "vitest";
import { undo } from "@codemirror/commands";
import { history } from "@codemirror/commands";
import { EditorView } from "@codemirror/view";
import { markdownSupport } from "../markdownLanguage";
import { stateOf, textOf } from "../testState";
import { insertSlashItem, insertTemplate, tableSnippet } from "./slashInsert";
import { matchingItems, SLASH_ITEMS, slashQuery } from "./slashItems";

describe("the slash query", () => {
  it.each([
    ["/tab|", "tab", ["Table"]],
    [
      "some text /h|",
      "h",
      ["H1", "H2", "H3", "Checklist", "Inline math", "Math block"],
    ],
    ["/bullet l|", "bullet l", ["Bullet list"]],
    ["and/or|", null, []],
    ["a /zzz|", "zzz", []],
    ["/a.b|", null, []],
  ])("%j", (text, query, labels) => {
    const found = slashQuery(stateOf(text));
    expect(found?.query ?? null).toBe(query);
    if (found)
      expect(matchingItems(found.query).map((i) => i.label)).toEqual(labels);
  });

  it("needs an empty selection", () => {
    expect(slashQuery(stateOf("«/tab»"))).toBeNull();
  });
});

function viewOf(text: string): EditorView {
  return new EditorView({
    state: stateOf(text, [markdownSupport(), history()]),
  });
}

function item(label: string) {
  return SLASH_ITEMS.find((candidate) => candidate.label === label)!;
}

function typedRange(view: EditorView) {
  const query = slashQuery(view.state)!;
  return { from: query.from, to: query.to };
}

describe("inserting a slash item", () => {
  it.each([
    ["/h2|", "H2", "## «Heading»"],
    ["  /quo|", "Quote", "> «Quote»"],
    ["intro /bul|", "Bullet list", "intro \n\n- «Item»"],
    ["/che| and more", "Checklist", "- [ ] «Task»\n\n and more"],
    ["/code|", "Code block", "```\n«code»\n```"],
    ["/callout|", "Callout", "> [!NOTE]\n> «Note»"],
    ["/div|", "Divider", "---\n|"],
    ["see /inline|", "Inline math", "see $«formula»$"],
    ["see /ima|", "Image", "see ![«alt»](path)"],
    ["/merm|", "Mermaid diagram", "```mermaid\nflowchart TD\n  «A» --> B\n```"],
  ])("%j with %s", (text, label, expected) => {
    const view = viewOf(text);
    insertSlashItem(view, typedRange(view), item(label));
    expect(textOf(view.state)).toBe(expected);
    view.destroy();
  });

  it("is one undo step, leaving the typed query", () => {
    const view = viewOf("/h1|");
    insertSlashItem(view, typedRange(view), item("H1"));
    undo(view);
    expect(view.state.doc.toString()).toBe("/h1");
    view.destroy();
  });

  it("puts a picked table in as a block of the asked size", () => {
    const view = viewOf("text /tab|");
    insertTemplate(view, typedRange(view), tableSnippet(3, 4));
    expect(view.state.doc.toString()).toBe(
      "text \n\n| Column 1 | Column 2 | Column 3 | Column 4 |\n" +
        "| --- | --- | --- | --- |\n" +
        "|     |     |     |     |\n" +
        "|     |     |     |     |",
    );
    view.destroy();
  });
});
