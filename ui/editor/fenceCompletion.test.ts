import { CompletionContext } from "@codemirror/autocomplete";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import {
  fenceCompletionSource,
  fenceLanguageNames,
  matchingFenceNames,
  MAX_FENCE_OPTIONS,
} from "./fenceCompletion";

function offered(line: string, explicit = false) {
  const state = EditorState.create({ doc: `text\n${line}` });
  const result = fenceCompletionSource(
    new CompletionContext(state, state.doc.length, explicit),
  );
  return (
    result && {
      from: result.from - 5,
      labels: result.options.map((o) => o.label),
    }
  );
}

describe("fence completion", () => {
  it("lists every name and alias once, lower-cased and sorted", () => {
    expect(
      fenceLanguageNames([
        { name: "Python", alias: ["py"] },
        { name: "C++", alias: ["cpp", "PY"] },
      ]),
    ).toEqual(["c++", "cpp", "py", "python"]);
  });

  it("offers at most the allowed number of names, all starting with the typed text", () => {
    const names = Array.from(
      { length: 80 },
      (_, i) => `lang${String(i).padStart(2, "0")}`,
    );
    expect(matchingFenceNames(names, "LANG")).toHaveLength(MAX_FENCE_OPTIONS);
    expect(matchingFenceNames(names, "lang7")).toEqual(names.slice(70, 80));
  });

  it.each([
    ["```py", false, 3],
    ["~~~ \tPy", false, 5],
    ["``` ", false, 4],
    ["```", true, 3],
  ])("offers names after %j", (line, explicit, from) => {
    const result = offered(line, explicit);
    expect(result?.from).toBe(from);
    expect(result?.labels.length).toBeGreaterThan(0);
    const typed = line.slice(from).toLowerCase();
    expect(result?.labels.every((label) => label.startsWith(typed))).toBe(true);
  });

  it("offers python for py", () => {
    expect(offered("```py")?.labels).toContain("python");
  });

  it.each([["```"], ["text ```py"], ["``py"], ["```py x"], ["    ```py"]])(
    "stays quiet for %j",
    (line) => {
      expect(offered(line)).toBeNull();
    },
  );
});
