/**
 * The grammar of a code tab's language, loaded on demand from the language
 * list that also colours code fences, plus the language data the code
 * editor reads: the line comment token and the language id.
 */
import type { LanguageSupport } from "@codemirror/language";
import { LanguageDescription } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import type { Extension } from "@codemirror/state";
import { findCodeLanguage, type CodeLanguageId } from "./codeLanguages";

/** The language-list entry each code language loads (JSX and TSX also cover plain files). */
const GRAMMAR_NAMES: Readonly<Record<CodeLanguageId, string>> = {
  java: "Java",
  cpp: "C++",
  python: "Python",
  // Luau has no grammar of its own; Lua's colours fit it.
  luau: "Lua",
  lua: "Lua",
  javascript: "JSX",
  typescript: "TSX",
  json: "JSON",
  csharp: "C#",
  rust: "Rust",
};

function describe(id: CodeLanguageId): LanguageDescription | null {
  return LanguageDescription.matchLanguageName(
    languages,
    GRAMMAR_NAMES[id],
    false,
  );
}

/** The grammar of language `id` with its data; null for an unknown id. */
export async function loadCodeGrammar(id: string): Promise<Extension | null> {
  const language = findCodeLanguage(id);
  const description = language && describe(language.id);
  if (!language || !description) return null;
  const support: LanguageSupport = await description.load();
  return [
    support,
    support.language.data.of({
      commentTokens: { line: language.lineComment },
      qyCodeLang: language.id,
    }),
  ];
}
