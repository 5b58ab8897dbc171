import { EditorState, type Text } from "@codemirror/state";
import type { Tree } from "@lezer/common";
import { describe, expect, it } from "vitest";
import { outlineHeadings } from "./documentOutline";
import { StructureParse } from "./structureParse";

/** Runs `structure` to the end on `doc` and returns the heading texts. */
function parsed(structure: StructureParse, doc: Text): Promise<string[]> {
  return new Promise((resolve) =>
    structure.run(
      () => doc,
      (tree: Tree, text: Text) =>
        resolve(outlineHeadings(text, tree).map((heading) => heading.text)),
    ),
  );
}

describe("structure parse", () => {
  it("reuses its last tree and still sees every edit", async () => {
    const sections = Array.from(
      { length: 300 },
      (_, i) => `## Part ${i}\n\ntext ${i}\n`,
    ).join("\n");
    let state = EditorState.create({ doc: `# Top\n\n${sections}` });
    const structure = new StructureParse();
    expect(await parsed(structure, state.doc)).toHaveLength(301);

    const edits = [
      () => ({ from: 0, to: 5, insert: "# Renamed" }),
      (doc: Text) => ({ from: doc.line(40).from, insert: "### Inserted\n\n" }),
      (doc: Text) => ({ from: doc.length, insert: "\n# End\n" }),
    ];
    for (const edit of edits) {
      const tr = state.update({ changes: edit(state.doc) });
      structure.note(tr.changes);
      state = tr.state;
    }
    const fresh = await parsed(new StructureParse(), state.doc);
    expect(await parsed(structure, state.doc)).toEqual(fresh);
    expect(fresh).toContain("Renamed");
    expect(fresh).toContain("Inserted");
    expect(fresh.at(-1)).toBe("End");
  });
});
