import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState, type TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { markdownSupport } from "../markdownLanguage";
import type { ImageAlign } from "../imageTitle";
import {
  allImages,
  changeAlignment,
  imageAt,
  nextZ,
  resizeTo,
  zOrderStep,
} from "./imageCommands";

function stateOf(doc: string): EditorState {
  const state = EditorState.create({ doc, extensions: markdownSupport() });
  ensureSyntaxTree(state, doc.length, 5000);
  return state;
}

/** The text after `spec`, or null for no change. */
function applied(state: EditorState, spec: TransactionSpec | null) {
  return spec ? state.update(spec).state.doc.toString() : null;
}

/** The image written as `![n…` with the marker `n` in its alt text. */
function image(state: EditorState, alt = "") {
  const at = state.doc.toString().indexOf(`![${alt}`);
  const found = imageAt(state, at);
  if (!found) throw new Error(`no image ${alt}`);
  return found;
}

const B = '"quillory-align:center"';

describe("alignment changes", () => {
  it.each<[string, string, ImageAlign, string | null]>([
    ["centre an inline image", "![](a.png)", "center", `![](a.png ${B})`],
    [
      "inline from its own line joins the paragraph above",
      `Some text\n\n![](a.png ${B})\nnext`,
      "inline",
      'Some text ![](a.png "quillory-prev:center")\nnext',
    ],
    ["never joins a heading", `# Title\n\n![](a.png ${B})`, "inline", null],
    ["never joins a rule", `text\n\n---\n\n![](a.png ${B})`, "inline", null],
    [
      "never joins the closer of a display formula",
      `$$\nx\n$$\n\n![](a.png ${B})`,
      "inline",
      null,
    ],
    [
      "never joins a table's closing tag",
      `<table>\n<tr><td>x</td></tr>\n</table>\n\n![](a.png ${B})`,
      "inline",
      null,
    ],
    [
      "never joins front matter",
      `---\ntitle: x\n---\n![](a.png ${B})`,
      "inline",
      null,
    ],
    [
      "never joins a code line",
      `    code line\n\n![](a.png ${B})`,
      "inline",
      null,
    ],
    ["with nothing above, nothing changes", `![](a.png ${B})`, "inline", null],
    [
      "a block alignment splits the line around the image",
      "before  ![](a.png)  after",
      "right",
      'before\n\n![](a.png "quillory-align:right")\n\nafter',
    ],
    [
      "inline on a shared line goes back to the previous alignment",
      'text ![](a.png "quillory-prev:right") more',
      "inline",
      'text\n\n![](a.png "quillory-align:right")\n\nmore',
    ],
    [
      "unstickering on its own line returns to left when none was kept",
      '![](a.png "quillory-align:sticker;quillory-width:90;quillory-rotate:100;quillory-pos:4,5;quillory-z:3")',
      "sticker",
      '![](a.png "quillory-align:left;quillory-width:90;quillory-rotate:90")',
    ],
    [
      "unstickering on a shared line makes it inline",
      'x ![](a.png "quillory-align:sticker;quillory-pos:4,5;quillory-prev:center")',
      "sticker",
      'x ![](a.png "quillory-prev:center")',
    ],
    ["the same alignment changes nothing", `![](a.png ${B})`, "center", null],
  ])("%s", (_name, doc, command, expected) => {
    const state = stateOf(doc);
    expect(
      applied(state, changeAlignment(state, image(state), command, null)),
    ).toBe(expected);
  });

  it("makes a sticker at the frame's place, above every other sticker", () => {
    const state = stateOf(
      '![](a.png "quillory-align:center")\n![s](b.png "quillory-align:sticker;quillory-z:7")',
    );
    const spec = changeAlignment(state, image(state), "sticker", {
      width: 200.4,
      x: -3,
      y: 41.6,
    });
    expect(applied(state, spec)?.split("\n")[0]).toBe(
      '![](a.png "quillory-align:sticker;quillory-width:200;quillory-pos:0,42;quillory-z:8;quillory-prev:center")',
    );
  });
});

describe("size menu", () => {
  it.each<[string, number | null, string]>([
    [
      '![](a.png "quillory-width:300;quillory-crop:1,2,3,4")',
      640,
      '![](a.png "quillory-size:50")',
    ],
    [
      '![](a.png "quillory-align:sticker;quillory-width:300")',
      640,
      '![](a.png "quillory-align:sticker;quillory-size:50;quillory-width:320")',
    ],
    [
      '![](a.png "quillory-align:sticker")',
      null,
      '![](a.png "quillory-align:sticker;quillory-size:50;quillory-width:120")',
    ],
  ])("%s", (doc, natural, expected) => {
    const state = stateOf(doc);
    expect(applied(state, resizeTo(image(state), 50, natural))).toBe(expected);
  });
});

const sticker = (alt: string, z: number) =>
  `![${alt}](a.png "quillory-align:sticker${z ? `;quillory-z:${z}` : ""}")`;

describe("sticker layers", () => {
  it.each<[string, string, 1 | -1, string | null]>([
    [
      "different layers swap",
      `${sticker("a", 1)} ${sticker("b", 5)}`,
      1,
      `${sticker("a", 5)} ${sticker("b", 1)}`,
    ],
    [
      "equal layers reorder and renumber all",
      `${sticker("a", 2)} ${sticker("b", 2)} ${sticker("c", 2)}`,
      1,
      `${sticker("a", 2)} ${sticker("b", 1)} ${sticker("c", 3)}`,
    ],
    ["no neighbour: nothing", `${sticker("a", 4)} ${sticker("b", 1)}`, 1, null],
  ])("%s", (_name, doc, direction, expected) => {
    const state = stateOf(doc);
    expect(
      applied(state, zOrderStep(state, image(state, "a"), direction)),
    ).toBe(expected);
  });

  it("numbers a new sticker above the highest layer, never past 999", () => {
    expect(nextZ(stateOf(`${sticker("a", 4)} quillory-z:9`))).toBe(10);
    expect(nextZ(stateOf(sticker("a", 999)))).toBe(999);
    expect(nextZ(stateOf("none"))).toBe(1);
  });
});

describe("finding images", () => {
  it("tells an image alone on its line from one in text", () => {
    const state = stateOf("  ![a](a.png)  \nx ![b](b.png)\n![bad](a b.png)");
    expect(allImages(state, 1000)?.map((i) => [i.record.alt, i.alone])).toEqual(
      [
        ["a", true],
        ["b", false],
      ],
    );
  });
});
