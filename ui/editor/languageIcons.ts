/**
 * The icon of a language name: fence info strings, completion entries, code
 * tabs. Each icon is a glyph of the program's icon set in the language's own
 * colour, served as an image so that lists can show it as an `img`.
 */
import { withIconTemplate, type IconName } from "../controls/icons";

interface LanguageIcon {
  readonly glyph: IconName;
  readonly color: string;
}

const icon = (glyph: IconName, color: string): LanguageIcon => ({
  glyph,
  color,
});

/** One icon per language the program draws; any other name gets `code`. */
const LANGUAGE_ICONS = {
  angular: icon("langTriangle", "#dd0031"),
  bash: icon("langConsole", "#4eaa25"),
  c: icon("langDocument", "#5c6bc0"),
  clojure: icon("langSparkle", "#5881d8"),
  code: icon("code", "#7a7a7a"),
  cpp: icon("langDocument", "#00599c"),
  csharp: icon("langCs", "#68217a"),
  css: icon("langStyle", "#1572b6"),
  dart: icon("langRocket", "#0175c2"),
  dockerfile: icon("langBox", "#2496ed"),
  elixir: icon("langDiamond", "#6e4a7e"),
  erlang: icon("langStar", "#a90533"),
  fsharp: icon("langFs", "#378bba"),
  go: icon("langRocket", "#00add8"),
  graphql: icon("langHexagon", "#e10098"),
  groovy: icon("langStar", "#4298b8"),
  haskell: icon("langMath", "#5e5086"),
  html: icon("langWeb", "#e34f26"),
  java: icon("langCube", "#b07219"),
  javascript: icon("langJs", "#c9a800"),
  json: icon("langBraces", "#8a8a2e"),
  julia: icon("langMath", "#9558b2"),
  kotlin: icon("langPhone", "#7f52ff"),
  latex: icon("langMath", "#008080"),
  less: icon("langStyle", "#1d365d"),
  lua: icon("langSparkle", "#000080"),
  luau: icon("langSparkle", "#00a2ff"),
  markdown: icon("langMarkdown", "#555555"),
  matlab: icon("langChart", "#e16737"),
  nodejs: icon("langServer", "#5fa04e"),
  objectivec: icon("langApps", "#438eff"),
  perl: icon("langWrench", "#39457e"),
  php: icon("langWeb", "#777bb4"),
  powershell: icon("langConsole", "#012456"),
  python: icon("langPy", "#3776ab"),
  r: icon("langChart", "#276dc3"),
  react: icon("langHexagon", "#149eca"),
  ruby: icon("langRb", "#cc342d"),
  rust: icon("langWrench", "#b7410e"),
  sass: icon("langStyle", "#cc6699"),
  scala: icon("langShapes", "#dc322f"),
  sql: icon("langData", "#336791"),
  svelte: icon("langTriangle", "#ff3e00"),
  swift: icon("langApps", "#f05138"),
  typescript: icon("langTs", "#3178c6"),
  vue: icon("langTriangle", "#41b883"),
  xml: icon("langDocument", "#0060ac"),
  yaml: icon("langBug", "#cb171e"),
  zig: icon("langShapes", "#f7a41d"),
} as const satisfies Record<string, LanguageIcon>;

export type LanguageIconName = keyof typeof LANGUAGE_ICONS;

const ALIASES: Readonly<Record<string, LanguageIconName>> = {
  js: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  node: "nodejs",
  ts: "typescript",
  jsx: "react",
  tsx: "react",
  py: "python",
  python3: "python",
  "c++": "cpp",
  cc: "cpp",
  cxx: "cpp",
  hpp: "cpp",
  h: "c",
  "c#": "csharp",
  cs: "csharp",
  rs: "rust",
  rb: "ruby",
  sh: "bash",
  shell: "bash",
  zsh: "bash",
  console: "bash",
  yml: "yaml",
  md: "markdown",
  htm: "html",
  xhtml: "html",
  golang: "go",
  kt: "kotlin",
  kts: "kotlin",
  docker: "dockerfile",
  ps1: "powershell",
  pwsh: "powershell",
  ps: "powershell",
  "objective-c": "objectivec",
  objc: "objectivec",
  scss: "sass",
  json5: "json",
  jsonc: "json",
  tex: "latex",
  hs: "haskell",
  ex: "elixir",
  exs: "elixir",
  "f#": "fsharp",
  erl: "erlang",
  svg: "xml",
  clj: "clojure",
  jl: "julia",
  mysql: "sql",
  postgresql: "sql",
  pgsql: "sql",
  sqlite: "sql",
  vuejs: "vue",
};

/** The icon of language `name`: by its own name, then by alias, else `code`. */
export function languageIconName(name: string): LanguageIconName {
  const lower = name.trim().toLowerCase();
  if (Object.hasOwn(LANGUAGE_ICONS, lower)) return lower as LanguageIconName;
  return Object.hasOwn(ALIASES, lower) ? ALIASES[lower]! : "code";
}

const urls = new Map<LanguageIconName, string>();

/** Calls `use` with the image address of the icon of language `name`, once it is drawn. */
export function withLanguageIconUrl(name: string, use: (url: string) => void) {
  const key = languageIconName(name);
  const known = urls.get(key);
  if (known) return use(known);
  const { glyph, color } = LANGUAGE_ICONS[key];
  withIconTemplate(glyph, (template) => {
    let url = urls.get(key);
    if (!url) {
      const svg = template.cloneNode(true) as SVGSVGElement;
      for (const attribute of [...svg.attributes])
        if (!["viewBox", "width", "height"].includes(attribute.name))
          svg.removeAttribute(attribute.name);
      svg.setAttribute("xmlns", "http://www.w3.org/2000/svg");
      svg.setAttribute("fill", color);
      // An image has no current colour: the glyph's own fills take the language's.
      for (const part of svg.querySelectorAll("[fill]"))
        part.setAttribute("fill", color);
      url = `data:image/svg+xml,${encodeURIComponent(svg.outerHTML)}`;
      urls.set(key, url);
    }
    use(url);
  });
}

/** An `img` of class `qy-lang-icon` showing the icon of language `name`. */
export function languageIconImage(name: string, size = 16): HTMLImageElement {
  const img = document.createElement("img");
  img.className = "qy-lang-icon";
  img.width = size;
  img.height = size;
  img.alt = "";
  img.draggable = false;
  withLanguageIconUrl(name, (url) => (img.src = url));
  return img;
}
