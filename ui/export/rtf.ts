/**
 * Rich Text Format from a note's Markdown, line by line: headings, bullets,
 * numbered lines (their text), paragraphs, and bold, italic, strike-through
 * and code marks. Characters past ASCII are Unicode control words; RTF's
 * control words take signed 16-bit numbers, so code units above U+7FFF are
 * written negative, as Word and LibreOffice read them.
 */

const HEADER =
  "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}{\\f1 Consolas;}}\\fs22";
const HEADING_SIZES = [40, 34, 30, 28, 26, 24];
const HEADING = /^(#{1,6}) +(.*?)(?: +#+)? *$/;
const BULLET = /^\s*[-*+] +(.*)$/;
const NUMBERED = /^\s*\d+\. +(.*)$/;

/** The text with RTF's special characters and every non-ASCII code unit escaped. */
export function escapeRtf(text: string): string {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    const code = text.charCodeAt(i);
    if (c === "\\" || c === "{" || c === "}") out += `\\${c}`;
    else if (code >= 0x80)
      out += `\\u${code > 0x7fff ? code - 0x10000 : code}?`;
    else out += c;
  }
  return out;
}

const MARKS: ReadonlyArray<[RegExp, string]> = [
  [/`([^`]+)`/g, "\\f1"],
  [/\*\*(?!\s)(.+?)\*\*/g, "\\b"],
  [/(?<!\*)\*(?![\s*])([^*]+?)\*(?!\*)/g, "\\i"],
  [/(?<![_\w])_(?!\s)([^_]+?)_(?![_\w])/g, "\\i"],
  [/~~(?!\s)(.+?)~~/g, "\\strike"],
];

/** Inline marks of escaped text as RTF groups. */
function marked(escaped: string): string {
  return MARKS.reduce(
    (text, [pattern, word]) => text.replace(pattern, `{${word} $1}`),
    escaped,
  );
}

function rtfLine(line: string): string {
  if (line.trim() === "") return "\\par";
  const heading = HEADING.exec(line);
  if (heading) {
    const size = HEADING_SIZES[heading[1]!.length - 1];
    return `{\\fs${size}\\b ${marked(escapeRtf(heading[2] ?? ""))}}\\par`;
  }
  const bullet = BULLET.exec(line);
  if (bullet)
    return `{\\bullet\\tab ${marked(escapeRtf(bullet[1] ?? ""))}}\\par`;
  const numbered = NUMBERED.exec(line);
  if (numbered) return `${marked(escapeRtf(numbered[1] ?? ""))}\\par`;
  return `${marked(escapeRtf(line))}\\par`;
}

/** The RTF document of a note. */
export function markdownToRtf(markdown: string): string {
  const lines = markdown.replace(/\r\n?/g, "\n").split("\n");
  return `${HEADER}\n${lines.map(rtfLine).join("\n")}\n}`;
}
