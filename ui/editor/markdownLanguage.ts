/** The Markdown grammar every Markdown and text editor parses with. */
import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { languages } from "@codemirror/language-data";
import {
  Emoji,
  Subscript,
  Superscript,
  type MarkdownParser,
} from "@lezer/markdown";
import type { Extension } from "@codemirror/state";

/**
 * GFM plus subscript, superscript and emoji; code inside fences is parsed by
 * the grammar its info string names, loaded on first use. Setext headings
 * are removed so that a line of `=` or `-` under text never turns that text
 * into a heading.
 * The language's own keymap is added by the editor at its own precedence.
 */
export function markdownSupport(): Extension {
  return markdown({
    base: markdownLanguage,
    codeLanguages: languages,
    extensions: [Subscript, Superscript, Emoji, { remove: ["SetextHeading"] }],
    addKeymap: false,
    // The only completion in notes is the fence language list.
    completeHTMLTags: false,
  });
}

/**
 * The editor's grammar without the languages of fenced code, for reading a
 * note's block structure (its headings) apart from the editor's own parse.
 */
export const structureParser = (
  markdownLanguage.parser as MarkdownParser
).configure([{ remove: ["SetextHeading"] }]);
