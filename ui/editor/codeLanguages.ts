/** The languages of code tabs and code fences. */
export type CodeLanguageId =
  | "java"
  | "cpp"
  | "python"
  | "luau"
  | "lua"
  | "javascript"
  | "typescript"
  | "json"
  | "csharp"
  | "rust";

export interface CodeLanguage {
  readonly id: CodeLanguageId;
  readonly label: string;
  /** Lower-case file extensions without the dot. */
  readonly extensions: readonly string[];
  readonly lineComment: string;
}

export const CODE_LANGUAGES: readonly CodeLanguage[] = [
  { id: "java", label: "Java", extensions: ["java"], lineComment: "//" },
  {
    id: "cpp",
    label: "C++",
    extensions: ["cpp", "cc", "cxx", "c", "h", "hh", "hpp", "hxx"],
    lineComment: "//",
  },
  { id: "python", label: "Python", extensions: ["py"], lineComment: "#" },
  { id: "luau", label: "Luau", extensions: ["luau"], lineComment: "--" },
  { id: "lua", label: "Lua", extensions: ["lua"], lineComment: "--" },
  {
    id: "javascript",
    label: "JavaScript",
    extensions: ["js", "mjs", "cjs", "jsx"],
    lineComment: "//",
  },
  {
    id: "typescript",
    label: "TypeScript",
    extensions: ["ts", "tsx"],
    lineComment: "//",
  },
  // JSON has no comments of its own; "//" is what JSONC-aware tools accept.
  { id: "json", label: "JSON", extensions: ["json"], lineComment: "//" },
  { id: "csharp", label: "C#", extensions: ["cs"], lineComment: "//" },
  { id: "rust", label: "Rust", extensions: ["rs"], lineComment: "//" },
];

/** Every extension of every code language, in table order. */
export const CODE_EXTENSIONS: readonly string[] = CODE_LANGUAGES.flatMap(
  (language) => language.extensions,
);

export function findCodeLanguage(id: string): CodeLanguage | undefined {
  return CODE_LANGUAGES.find((language) => language.id === id);
}
