import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { markdownSupport } from "../markdownLanguage";
import { tableDecorations } from "./tableDecorations";

const pipe = (n: number) => `| a${n} | b |\n|---|---:|\n| c | d${n} |`;
const html = (n: number) =>
  `<table>\n  <tbody>\n    <tr><td colspan="2">m${n}</td></tr>\n  </tbody>\n</table>`;

/** A note of alternating pipe and HTML tables; returns it with each table's range. */
function note(count: number) {
  let doc = "";
  const ranges: [number, number][] = [];
  for (let n = 0; n < count; n += 1) {
    doc += `Paragraph ${n} before the table.\n\n`;
    const table = n % 2 ? html(n) : pipe(n);
    ranges.push([doc.length, doc.length + table.length]);
    doc += `${table}\n\n`;
  }
  return { doc, ranges };
}

function decorated(state: EditorState): [number, number][] {
  const out: [number, number][] = [];
  state.field(tableDecorations).between(0, state.doc.length, (a, b) => {
    out.push([a, b]);
  });
  return out;
}

/** Lets the parser reach `upto` and hands its tree to a new state, as the editor's background parse does. */
function parseTo(state: EditorState, upto: number): EditorState {
  ensureSyntaxTree(state, upto, 1e9);
  return state.update({}).state;
}

describe("table widgets while the parser moves on", { timeout: 30_000 }, () => {
  it("places a widget on every table, and only once, as the parse reaches further step by step", () => {
    const { doc, ranges } = note(60);
    let state = EditorState.create({
      doc,
      extensions: [markdownSupport(), tableDecorations],
    });
    // Steps that end inside tables, so a table is first seen cut short.
    for (let upto = 397; upto < doc.length; upto += 397)
      state = parseTo(state, upto);
    state = parseTo(state, doc.length);
    expect(syntaxTree(state).length).toBe(doc.length);
    expect(decorated(state)).toEqual(ranges);
  });

  it("keeps the widgets right when an edit comes between two parse steps", () => {
    const { doc } = note(60);
    let state = EditorState.create({
      doc,
      extensions: [markdownSupport(), tableDecorations],
    });
    state = parseTo(state, 1500);
    state = state.update({ changes: { from: 0, insert: "Intro\n\n" } }).state;
    state = parseTo(state, state.doc.length);
    const { ranges } = note(60);
    expect(decorated(state)).toEqual(ranges.map(([a, b]) => [a + 7, b + 7]));
  });
});
