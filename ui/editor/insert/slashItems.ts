/**
 * The blocks the slash menu offers, the query typed after the slash, and the
 * change that puts an item in place of the typed `/query`.
 */
import type { EditorState } from "@codemirror/state";
import type { IconName } from "../../controls/icons";

/** An icon from the icon set, a text glyph, or one of the menu's own pictures. */
export type SlashIcon =
  | { readonly name: IconName }
  | { readonly glyph: string }
  | { readonly picture: "checkbox" | "callout" | "image" };

export interface SlashItem {
  readonly label: string;
  /** Snippet template: `${name}` fields are visited with Tab; null opens the table picker. */
  readonly template: string | null;
  readonly icon: SlashIcon;
  /** Inline items go where the slash was typed; the others become a block of their own. */
  readonly inline?: boolean;
}

const FENCE = "```";

export const SLASH_ITEMS: readonly SlashItem[] = [
  { label: "H1", template: "# ${Heading}", icon: { glyph: "H1" } },
  { label: "H2", template: "## ${Heading}", icon: { glyph: "H2" } },
  { label: "H3", template: "### ${Heading}", icon: { glyph: "H3" } },
  { label: "Bullet list", template: "- ${Item}", icon: { name: "bulletList" } },
  {
    label: "Numbered list",
    template: "1. ${Item}",
    icon: { name: "orderedList" },
  },
  {
    label: "Checklist",
    template: "- [ ] ${Task}",
    icon: { picture: "checkbox" },
  },
  { label: "Table", template: null, icon: { name: "table" } },
  {
    label: "Code block",
    template: `${FENCE}\n\${code}\n${FENCE}`,
    icon: { name: "codeBlock" },
  },
  { label: "Quote", template: "> ${Quote}", icon: { name: "quote" } },
  {
    label: "Callout",
    template: "> [!NOTE]\n> ${Note}",
    icon: { picture: "callout" },
  },
  {
    label: "Image",
    template: "![${alt}](${path})",
    icon: { picture: "image" },
    inline: true,
  },
  { label: "Divider", template: "---\n${}", icon: { name: "divider" } },
  {
    label: "Inline math",
    template: "$${formula}$",
    icon: { glyph: "ƒx" },
    inline: true,
  },
  { label: "Math block", template: "$$\n${formula}\n$$", icon: { glyph: "Σ" } },
  {
    label: "Mermaid diagram",
    template: `${FENCE}mermaid\nflowchart TD\n  \${A} --> B\n${FENCE}`,
    icon: { name: "mermaid" },
  },
];

export interface SlashQuery {
  /** Position of the slash. */
  readonly from: number;
  /** The caret. */
  readonly to: number;
  readonly query: string;
}

const QUERY = /(?:^|\s)\/([A-Za-z0-9_ -]*)$/;

/** The `/query` the caret ends, when the selection is empty and the slash starts a word. */
export function slashQuery(state: EditorState): SlashQuery | null {
  const { main } = state.selection;
  if (!main.empty) return null;
  const line = state.doc.lineAt(main.head);
  const match = QUERY.exec(line.text.slice(0, main.head - line.from));
  if (!match) return null;
  const query = match[1]!;
  return { from: main.head - query.length - 1, to: main.head, query };
}

/** The items whose label contains the query, ignoring case. */
export function matchingItems(query: string): SlashItem[] {
  const wanted = query.toLowerCase();
  return SLASH_ITEMS.filter((item) =>
    item.label.toLowerCase().includes(wanted),
  );
}

/**
 * The range the typed `/query` gives up and the text (a snippet template)
 * going there: a block item is set apart by blank lines from text beside it
 * on its line, and takes the whole line when nothing stands before it.
 */
export function slashReplacement(
  state: EditorState,
  range: { readonly from: number; readonly to: number },
  template: string,
  inline = false,
): { from: number; to: number; text: string } {
  if (inline) return { ...range, text: template };
  const line = state.doc.lineAt(range.from);
  let { from } = range;
  let text = template;
  if (state.doc.sliceString(line.from, range.from).trim() !== "")
    text = "\n\n" + text;
  else from = line.from;
  const lineEnd = state.doc.lineAt(range.to).to;
  if (state.doc.sliceString(range.to, lineEnd).trim() !== "") text += "\n\n";
  return { from, to: range.to, text };
}
