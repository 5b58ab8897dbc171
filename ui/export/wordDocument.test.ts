import mammoth from "mammoth";
import { beforeAll, describe, expect, it } from "vitest";
import { loadKatex, type Katex } from "../editor/katexLoader";
import { markdownToHtmlBody } from "./htmlBody";
import { wordDocumentOf } from "./wordDocument";

// A 1×1 red PNG.
const PIXEL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";

let katex: Katex;
beforeAll(async () => {
  katex = await loadKatex();
});

const NOTE = [
  "# Plan",
  "Some **bold** and *italic* text with é 中 😀.",
  "- first bullet",
  "- second bullet",
  "1. numbered",
  "| Name | Qty |",
  "| --- | --- |",
  "| apple | 3 |",
  `![dot](${PIXEL})`,
  "```js",
  "let x = 1;",
  "```",
  "<script>alert(1)</script>",
].join("\n");

describe("Word export", () => {
  it("writes native paragraphs, runs, lists, tables, images and code that a reader finds", async () => {
    const bytes = await wordDocumentOf(
      "Plan",
      markdownToHtmlBody(NOTE, { katex }),
      { body: "<p>Signed by me</p>" },
    );
    const { value: html } = await mammoth.convertToHtml({
      buffer: Buffer.from(bytes),
    });
    const doc = new DOMParser().parseFromString(html, "text/html");
    expect(doc.querySelector("h1")?.textContent).toBe("Plan");
    expect(doc.querySelector("p strong")?.textContent).toBe("bold");
    expect(doc.querySelector("p em")?.textContent).toBe("italic");
    expect(doc.body.textContent).toContain("é 中 😀");
    expect(
      [...doc.querySelectorAll("ul li")].map((li) => li.textContent),
    ).toEqual(["first bullet", "second bullet"]);
    expect(doc.querySelector("ol li")?.textContent).toBe("numbered");
    expect(
      [...doc.querySelectorAll("td, th")].map((cell) => cell.textContent),
    ).toEqual(["Name", "Qty", "apple", "3"]);
    expect(doc.querySelector("img")?.getAttribute("src")).toMatch(
      /^data:image\/png;base64,/,
    );
    expect(doc.body.textContent).toContain("let x = 1;");
    // The note's script line is text, the user's body snippet follows the note.
    expect(doc.body.textContent).toContain("<script>alert(1)</script>");
    expect(doc.body.lastElementChild?.textContent).toBe("Signed by me");
  });
});
