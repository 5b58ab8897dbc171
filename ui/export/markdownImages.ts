/** Finding Markdown images on one line: `![alt](target "title")`. */

export interface FoundImage {
  readonly from: number;
  readonly to: number;
  readonly alt: string;
  /** The target with its angle brackets and backslash escapes removed. */
  readonly target: string;
  readonly title: string;
}

const PUNCTUATION = /[!-/:-@[-`{-~]/;

function unescape(text: string): string {
  return text.replace(/\\([!-/:-@[-`{-~])/g, "$1");
}

/** The image starting at `at` (the `!`), or null. */
export function imageAt(line: string, at: number): FoundImage | null {
  if (line[at] !== "!" || line[at + 1] !== "[") return null;
  let i = at + 2;
  while (i < line.length && line[i] !== "]") {
    if (line[i] === "\\" && PUNCTUATION.test(line[i + 1] ?? "")) i += 1;
    i += 1;
  }
  if (line[i] !== "]" || line[i + 1] !== "(") return null;
  const alt = unescape(line.slice(at + 2, i));
  i += 2;
  while (line[i] === " ") i += 1;
  let target: string;
  if (line[i] === "<") {
    const start = i + 1;
    i = start;
    while (i < line.length && line[i] !== ">" && line[i] !== "<") {
      if (line[i] === "\\") i += 1;
      i += 1;
    }
    if (line[i] !== ">") return null;
    target = unescape(line.slice(start, i));
    i += 1;
  } else {
    const start = i;
    let depth = 0;
    while (i < line.length && !/\s/.test(line[i]!)) {
      const c = line[i]!;
      if (c === "\\" && PUNCTUATION.test(line[i + 1] ?? "")) {
        i += 2;
        continue;
      }
      if (c === "(") depth += 1;
      else if (c === ")") {
        if (depth === 0) break;
        depth -= 1;
      }
      i += 1;
    }
    target = unescape(line.slice(start, i));
  }
  let title = "";
  const afterTarget = i;
  while (line[i] === " " || line[i] === "\t") i += 1;
  if (line[i] === '"' && i > afterTarget) {
    const close = line.indexOf('"', i + 1);
    if (close < 0) return null;
    title = line.slice(i + 1, close);
    i = close + 1;
    while (line[i] === " ") i += 1;
  }
  if (line[i] !== ")") return null;
  return { from: at, to: i + 1, alt, target, title };
}

/** Positions outside code spans: an odd number of backticks before a position puts it inside one. */
export function insideBackticks(line: string, at: number): boolean {
  let ticks = 0;
  for (let i = 0; i < at; i++) if (line[i] === "`") ticks += 1;
  return ticks % 2 === 1;
}

/** Every image of the line that is not inside backticks, left to right. */
export function imagesOf(line: string): FoundImage[] {
  const found: FoundImage[] = [];
  for (let i = line.indexOf("!["); i >= 0; i = line.indexOf("![", i + 1)) {
    if (i > 0 && line[i - 1] === "\\") continue;
    if (insideBackticks(line, i)) continue;
    const image = imageAt(line, i);
    if (image) {
      found.push(image);
      i = image.to - 1;
    }
  }
  return found;
}
