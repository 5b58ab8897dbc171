import { describe, expect, it } from "vitest";
import { emptyInk, type InkHistory } from "../../ink";
import { DEFAULT_SETTINGS } from "../../settings/defaults";
import { createTab } from "../documents/tabRecord";
import { createSessionAssembler } from "./sessionPieces";
import { textHash, textsFileName } from "./tabTexts";
import {
  createSessionText,
  type SessionSource,
  type SessionText,
} from "./sessionText";

/** The session bytes as a page or worker assembles them, keeping parts between calls of one text. */
const assemblers = new WeakMap<
  SessionText,
  ReturnType<typeof createSessionAssembler>
>();
function build(text: SessionText, state: SessionSource): Uint8Array {
  if (!assemblers.has(text)) assemblers.set(text, createSessionAssembler());
  return assemblers.get(text)!.assemble(text.build(state).pieces)!;
}

const decode = (bytes: Uint8Array) =>
  JSON.parse(new TextDecoder().decode(bytes)) as Record<string, unknown>;

const ink: InkHistory = {
  ...emptyInk(),
  actions: [
    {
      id: "a1",
      t: 1,
      kind: "add",
      label: "Pen stroke",
      add: [
        {
          id: "s1",
          kind: "pen",
          style: "basic",
          pts: [0, 0, 0.5, 4, 4, 0.5],
          color: "#1B1B1B",
          size: 2,
          opacity: 1,
        },
      ],
      del: [],
    },
  ],
  cursor: 1,
};

function source(patch: Partial<SessionSource> = {}): SessionSource {
  const a = createTab({ content: "é draft", savedContent: "" });
  const b = createTab({ path: "/d/b.md", content: "b" });
  return {
    tabs: [a, b],
    activeId: b.id,
    panes: [a.id, b.id],
    paneSizes: [0.3, 0.7],
    settings: DEFAULT_SETTINGS,
    ...patch,
  };
}

describe("session text", () => {
  it("writes tabs, the active tab, settings and the split view in order", () => {
    const state = source();
    const session = decode(build(createSessionText(), state));
    expect(Object.keys(session)).toEqual([
      "tabs",
      "activeId",
      "settings",
      "panes",
      "paneSizes",
    ]);
    expect(session).toMatchObject({
      activeId: state.activeId,
      panes: state.panes,
    });
    const [a, b] = state.tabs;
    // Texts live in the tabs' own files; a clean tab with a file needs none.
    expect(session.tabs).toEqual([
      {
        ...a,
        content: undefined,
        savedContent: undefined,
        texts: textsFileName(a!.id),
      },
      { ...b, content: undefined, savedContent: undefined },
    ]);
  });

  it("gives each tab that needs one a texts file, versioned by its texts alone", () => {
    const text = createSessionText();
    const untitled = createTab({ content: "draft", savedContent: "" });
    const dirty = createTab({
      path: "/d/n.md",
      content: "edited",
      savedContent: "on disk",
    });
    const clean = createTab({ path: "/d/c.md", content: "same" });
    const empty = createTab();
    const state = source({ tabs: [untitled, dirty, clean, empty] });
    const first = text.build(state).texts;
    expect(first.map((piece) => [piece.name, piece.texts()])).toEqual([
      [textsFileName(untitled.id), { content: "draft", saved: "" }],
      [
        textsFileName(dirty.id),
        {
          content: "edited",
          saved: { hash: textHash("on disk"), length: 7 },
        },
      ],
    ]);
    const renamed = { ...dirty, title: "other.md" };
    const typed = { ...untitled, content: "draft!" };
    const next = text.build(
      source({ tabs: [typed, renamed, clean, empty] }),
    ).texts;
    expect(next[0]!.version).not.toBe(first[0]!.version);
    expect(next[1]!.version).toBe(first[1]!.version);
  });

  it("keeps only the settings when restoring is off", () => {
    const state = source({
      settings: { ...DEFAULT_SETTINGS, restoreSession: false },
    });
    expect(decode(build(createSessionText(), state))).toEqual({
      tabs: [],
      activeId: null,
      settings: state.settings,
    });
  });

  it("follows changed records and carries ink only while it is unsaved", () => {
    const text = createSessionText();
    const state = source();
    build(text, state);
    const [a, b] = state.tabs;
    const changed = {
      ...state,
      tabs: [
        { ...a!, content: "new", ink, inkRev: 1 },
        { ...b!, ink, inkRev: 1, savedInkRev: 1 },
      ],
    };
    const tabs = decode(build(text, changed)).tabs as Record<string, unknown>[];
    expect(tabs.map((tab) => [tab.inkRev, "ink" in tab])).toEqual([
      [1, true],
      [1, false],
    ]);
  });
});
