/** The words and snippets that code files offer per language. */
import type { CodeLanguageId } from "./codeLanguages";

export interface Snippet {
  readonly label: string;
  readonly detail: string;
  /** The snippet template: `${name}` marks a field, `${}` an empty one. */
  readonly body: string;
}

export interface Vocabulary {
  readonly keywords: readonly string[];
  readonly types: readonly string[];
  readonly builtins: readonly string[];
  readonly snippets: readonly Snippet[];
}

const words = (text: string) => text.split(/\s+/).filter(Boolean);

const COMMON = words(
  "if else for while do switch case default break continue return true false null new this class public private protected static final void const",
);

const JS_KEYWORDS = words(
  "const let var function return if else for while do switch case default break continue class extends new this super import export from async await try catch finally throw typeof instanceof of in true false null undefined",
);

const JS_SNIPPETS: Snippet[] = [
  {
    label: "function",
    detail: "function",
    body: "function ${name}(${params}) {\n\t${}\n}",
  },
  {
    label: "forof",
    detail: "loop",
    body: "for (const ${item} of ${items}) {\n\t${}\n}",
  },
  { label: "log", detail: "console.log", body: "console.log(${});" },
];

const LUA_SNIPPETS: Snippet[] = [
  {
    label: "function",
    detail: "local function",
    body: "local function ${name}(${params})\n\t${}\nend",
  },
  {
    label: "for",
    detail: "numeric loop",
    body: "for ${i} = 1, ${n} do\n\t${}\nend",
  },
  {
    label: "forpairs",
    detail: "pairs loop",
    body: "for ${k}, ${v} in pairs(${t}) do\n\t${}\nend",
  },
  { label: "if", detail: "block", body: "if ${condition} then\n\t${}\nend" },
];

export const VOCABULARIES: Readonly<Record<CodeLanguageId, Vocabulary>> = {
  java: {
    keywords: [
      ...COMMON,
      ...words(
        "abstract interface extends implements import package try catch finally throw throws instanceof enum record var super synchronized volatile transient",
      ),
    ],
    types: words(
      "int long short byte char boolean float double String Object Integer List ArrayList Map HashMap Set HashSet Optional",
    ),
    builtins: words(
      "System.out.println String.format Math.max Math.min Math.abs Integer.parseInt",
    ),
    snippets: [
      {
        label: "for",
        detail: "loop",
        body: "for (int ${i} = 0; ${i} < ${n}; ${i}++) {\n\t${}\n}",
      },
      {
        label: "main",
        detail: "method",
        body: "public static void main(String[] args) {\n\t${}\n}",
      },
      { label: "sout", detail: "print", body: "System.out.println(${});" },
      { label: "if", detail: "block", body: "if (${condition}) {\n\t${}\n}" },
    ],
  },
  cpp: {
    keywords: [
      ...COMMON,
      ...words(
        "include define namespace using template typename struct union enum virtual override inline auto constexpr nullptr delete try catch throw sizeof typedef operator friend",
      ),
    ],
    types: words(
      "int long short char bool float double unsigned size_t std::string std::vector std::map std::unordered_map std::unique_ptr std::shared_ptr",
    ),
    builtins: words(
      "std::cout std::cin std::endl std::move std::make_unique std::make_shared printf",
    ),
    snippets: [
      {
        label: "for",
        detail: "loop",
        body: "for (int ${i} = 0; ${i} < ${n}; ++${i}) {\n\t${}\n}",
      },
      {
        label: "main",
        detail: "function",
        body: "int main() {\n\t${}\n\treturn 0;\n}",
      },
      { label: "include", detail: "header", body: "#include <${iostream}>" },
    ],
  },
  python: {
    keywords: words(
      "def class return if elif else for while in not and or is None True False import from as try except finally raise with lambda yield pass break continue global nonlocal async await assert del",
    ),
    types: [],
    builtins: words(
      "print len range enumerate zip map filter sorted list dict set tuple str int float bool open isinstance super input sum min max abs any all",
    ),
    snippets: [
      {
        label: "def",
        detail: "function",
        body: "def ${name}(${params}):\n\t${pass}",
      },
      {
        label: "for",
        detail: "loop",
        body: "for ${item} in ${items}:\n\t${}",
      },
      {
        label: "ifmain",
        detail: "entry point",
        body: 'if __name__ == "__main__":\n\tmain()',
      },
      {
        label: "class",
        detail: "class",
        body: "class ${Name}:\n\tdef __init__(self${}):\n\t\t${pass}",
      },
    ],
  },
  luau: {
    keywords: words(
      "local function end if then elseif else for in do while repeat until return break continue and or not nil true false type export typeof",
    ),
    types: [],
    builtins: words(
      "print warn error pairs ipairs tostring tonumber typeof require pcall task.wait task.spawn task.delay game workspace script Instance.new Vector3.new CFrame.new math.floor math.random string.format table.insert table.remove",
    ),
    snippets: LUA_SNIPPETS,
  },
  lua: {
    keywords: words(
      "local function end if then elseif else for in do while repeat until return break and or not nil true false goto",
    ),
    types: [],
    builtins: words(
      "print error pairs ipairs tostring tonumber type require pcall setmetatable getmetatable string.format string.sub table.insert table.remove table.concat math.floor math.random",
    ),
    snippets: LUA_SNIPPETS,
  },
  javascript: {
    keywords: JS_KEYWORDS,
    types: [],
    builtins: words(
      "console.log console.error document.querySelector JSON.stringify JSON.parse Object.keys Object.entries Array.from Promise.all setTimeout fetch",
    ),
    snippets: JS_SNIPPETS,
  },
  typescript: {
    keywords: [
      ...JS_KEYWORDS,
      ...words(
        "implements interface type enum keyof as readonly private public protected",
      ),
    ],
    types: words(
      "string number boolean any unknown never void Record Partial Promise Array",
    ),
    builtins: words(
      "console.log JSON.stringify JSON.parse Object.keys Object.entries Array.from Promise.all",
    ),
    snippets: JS_SNIPPETS,
  },
  json: {
    keywords: words("true false null"),
    types: [],
    builtins: [],
    snippets: [],
  },
  csharp: {
    keywords: [
      ...COMMON,
      ...words(
        "using namespace interface struct enum override virtual abstract sealed readonly var async await try catch finally throw is as get set foreach in out ref base",
      ),
    ],
    types: words(
      "int long bool string float double decimal object List Dictionary Task",
    ),
    builtins: words("Console.WriteLine string.Format Math.Max Math.Min"),
    snippets: [
      {
        label: "for",
        detail: "loop",
        body: "for (int ${i} = 0; ${i} < ${n}; ${i}++)\n{\n\t${}\n}",
      },
      { label: "cw", detail: "print", body: "Console.WriteLine(${});" },
    ],
  },
  rust: {
    keywords: words(
      "fn let mut const static if else match for while loop in return break continue struct enum impl trait pub use mod crate self Self super as where async await move ref true false unsafe dyn",
    ),
    types: words(
      "i32 i64 u8 u32 u64 usize f32 f64 bool char str String Vec Option Some None Result Ok Err Box HashMap",
    ),
    builtins: words("println! format! vec! panic! assert! assert_eq!"),
    snippets: [
      {
        label: "fn",
        detail: "function",
        body: "fn ${name}(${params}) {\n\t${}\n}",
      },
      {
        label: "for",
        detail: "loop",
        body: "for ${x} in ${iter} {\n\t${}\n}",
      },
      {
        label: "match",
        detail: "match",
        body: "match ${value} {\n\t${pattern} => ${},\n}",
      },
    ],
  },
};
