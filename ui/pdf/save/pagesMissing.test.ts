import { describe, expect, it } from "vitest";
import { createTab, isDirty } from "../../shell/documents/tabRecord";
import { withPagesMissing } from "./pagesMissing";

describe("a PDF canvas whose pages are missing", () => {
  it("becomes unsaved paper of the same pages, bound to no file", () => {
    const tab = createTab({
      path: "/docs/paper.pdf",
      title: "paper.pdf",
      format: "canvas",
      fileIdentity: "unix:1:2",
      inkRev: 3,
      savedInkRev: 3,
      canvas: {
        bg: "pdf",
        pages: 4,
        w: 816,
        h: 1056,
        pdf: { id: "a".repeat(32), pages: 4, sizes: [], locked: false },
      },
    });
    const paper = withPagesMissing(tab);
    expect(paper.canvas).toEqual({ bg: "letter", pages: 4, w: 816, h: 1056 });
    expect(paper.path).toBeNull();
    expect(paper.fileIdentity).toBeUndefined();
    expect(paper.title).toBe("paper.pdf");
    expect(isDirty(paper)).toBe(true);
  });
});
