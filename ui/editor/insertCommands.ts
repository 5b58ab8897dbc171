/** The commands that insert blocks and snippets at the selection. */
import { type StateCommand, type TransactionSpec } from "@codemirror/state";
import { imageTarget } from "../shell/host/imageTarget";

/** Inserts `text` at the start of the main selection (keeping the selected text) with the caret at `caret` within it. */
function insertAtStart(
  text: string,
  caret: number = text.length,
): StateCommand {
  return ({ state, dispatch }) => {
    const at = state.selection.main.from;
    dispatch(
      state.update({
        changes: { from: at, insert: text },
        selection: { anchor: at + caret },
        userEvent: "input",
        scrollIntoView: true,
      }),
    );
    return true;
  };
}

export const codeBlock = insertAtStart("```\n\n```", 4);
export const mathBlock = insertAtStart("$$\n\n$$", 3);
export const horizontalRule = insertAtStart("\n---\n");

/** A pipe table with a numbered header row; the header counts as the first row. */
export function tableTemplate(rows = 3, columns = 2): string {
  const r = Math.max(1, Math.floor(rows));
  const c = Math.max(1, Math.floor(columns));
  const row = (cells: string[]) => `| ${cells.join(" | ")} |`;
  const header = row(Array.from({ length: c }, (_, i) => `Column ${i + 1}`));
  const delimiter = row(Array(c).fill("---"));
  const body = Array.from({ length: r - 1 }, () => row(Array(c).fill("   ")));
  return ["", header, delimiter, ...body, ""].join("\n");
}

export function table(rows = 3, columns = 2): StateCommand {
  return insertAtStart(tableTemplate(rows, columns));
}

/**
 * An image reference that always parses and reads back as `source`: the
 * target in its Markdown form, brackets and backslashes in the alt text escaped.
 */
export function imageMarkdown(source: string, alt = ""): string {
  const text = alt.replace(/[\\[\]]/g, (c) => `\\${c}`);
  return `![${text}](${imageTarget(source)})`;
}

export function image(source: string, alt = ""): StateCommand {
  return insertAtStart(imageMarkdown(source, alt));
}

export type ChartKind =
  "flowchart" | "sequence" | "class" | "state" | "gantt" | "pie";

/** The starting diagram of each kind: the keyword line, then the body indented by four spaces. */
const CHART_TEMPLATES: Record<ChartKind, readonly string[]> = {
  flowchart: [
    "flowchart TD",
    "A[Start] --> B{Decision}",
    "B -->|Yes| C[Do it]",
    "B -->|No| D[Skip it]",
  ],
  sequence: [
    "sequenceDiagram",
    "Alice->>Bob: Hello Bob",
    "Bob-->>Alice: Hi Alice",
  ],
  class: [
    "classDiagram",
    "class Animal {",
    "    +String name",
    "    +speak()",
    "}",
    "Animal <|-- Dog",
  ],
  state: [
    "stateDiagram-v2",
    "[*] --> Idle",
    "Idle --> Running",
    "Running --> [*]",
  ],
  gantt: [
    "gantt",
    "title Project plan",
    "dateFormat YYYY-MM-DD",
    "section Work",
    "Task one :a1, 2026-01-01, 7d",
    "Task two :after a1, 5d",
  ],
  pie: ["pie title Share", '"A" : 40', '"B" : 35', '"C" : 25'],
};

export function chartTemplate(kind: ChartKind): string {
  const [keyword, ...body] = CHART_TEMPLATES[kind];
  return [keyword, ...body.map((line) => `    ${line}`)].join("\n");
}

/** A Mermaid fence holding the template of `kind`. */
export function chart(kind: ChartKind): StateCommand {
  return insertAtStart("```mermaid\n" + chartTemplate(kind) + "\n```\n");
}

/** Two line breaks at the start of the caret's line; the caret stays on the new empty line. */
export const paragraphBefore: StateCommand = ({ state, dispatch }) => {
  const line = state.doc.lineAt(state.selection.main.head);
  dispatch(
    state.update({
      changes: { from: line.from, insert: "\n\n" },
      selection: { anchor: line.from },
      userEvent: "input",
      scrollIntoView: true,
    }),
  );
  return true;
};

/** Two line breaks at the end of the caret's line, caret after them. */
export const paragraphAfter: StateCommand = ({ state, dispatch }) => {
  const line = state.doc.lineAt(state.selection.main.head);
  dispatch(
    state.update({
      changes: { from: line.to, insert: "\n\n" },
      selection: { anchor: line.to + 2 },
      userEvent: "input",
      scrollIntoView: true,
    }),
  );
  return true;
};

/** The next free footnote number: one more than the largest numbered reference. */
export function nextFootnoteNumber(text: string): number {
  let largest = 0;
  for (const match of text.matchAll(/\[\^(\d+)\]/g)) {
    largest = Math.max(largest, Number(match[1]));
  }
  return largest + 1;
}

export const footnote: StateCommand = ({ state, dispatch }) => {
  const text = state.doc.toString();
  const n = nextFootnoteNumber(text);
  const reference = `[^${n}]`;
  const separator = text.endsWith("\n\n")
    ? ""
    : text.endsWith("\n")
      ? "\n"
      : "\n\n";
  const at = state.selection.main.head;
  dispatch(
    state.update({
      changes: [
        { from: at, insert: reference },
        { from: state.doc.length, insert: `${separator}${reference}: ` },
      ],
      selection: { anchor: at + reference.length },
      userEvent: "input",
      scrollIntoView: true,
    }),
  );
  return true;
};

export const frontMatter: StateCommand = ({ state, dispatch }) => {
  if (/^---\r?\n/.test(state.doc.sliceString(0, 5))) return false;
  dispatch(
    state.update({
      changes: { from: 0, insert: "---\ntitle: \n---\n\n" },
      selection: { anchor: 11 },
      userEvent: "input",
      scrollIntoView: true,
    }),
  );
  return true;
};

const WEB_ADDRESS =
  /^(?:https?:\/\/)?(?:[a-z0-9-]+\.)+[a-z]{2,}(?::\d+)?(?:[/?#]\S*)?$/i;

/** Whether `text` reads as a web address: a scheme or `www.`, or domain labels with a top-level domain. */
export function looksLikeAddress(text: string): boolean {
  if (/\s/.test(text) || text === "") return false;
  return /^(https?:\/\/|www\.)/i.test(text) || WEB_ADDRESS.test(text);
}

function withScheme(address: string): string {
  return /^[a-z][a-z0-9+.-]*:/i.test(address) ? address : `https://${address}`;
}

/** Wraps the selection in a link: an address becomes the target, other text the link text. */
export const insertLink: StateCommand = ({ state, dispatch }) => {
  const { from, to } = state.selection.main;
  const selected = state.doc.sliceString(from, to).trim();
  let spec: TransactionSpec;
  if (selected !== "" && looksLikeAddress(selected)) {
    spec = {
      changes: { from, to, insert: `[](${withScheme(selected)})` },
      selection: { anchor: from + 1 },
    };
  } else if (selected !== "") {
    const insert = `[${selected}]()`;
    spec = {
      changes: { from, to, insert },
      selection: { anchor: from + insert.length - 1 },
    };
  } else {
    spec = {
      changes: { from, to, insert: "[]()" },
      selection: { anchor: from + 1 },
    };
  }
  dispatch(state.update(spec, { userEvent: "input", scrollIntoView: true }));
  return true;
};

/** Deletes the main selection when it is not empty. */
export const deleteSelection: StateCommand = ({ state, dispatch }) => {
  const { from, to, empty } = state.selection.main;
  if (empty) return false;
  dispatch(
    state.update({ changes: { from, to }, userEvent: "delete.selection" }),
  );
  return true;
};
