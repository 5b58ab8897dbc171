/**
 * Finding Markdown images on one line: `![alt](target "title")`. Only the
 * extent is found here; the image itself is read by the editor's reader, so
 * an export lays out exactly what the editor shows.
 */
import {
  imagePath,
  readImage,
  type ImageRecord,
} from "../editor/images/imageMarkdown";

export interface FoundImage {
  readonly from: number;
  readonly to: number;
  readonly record: ImageRecord;
  /** The source to load: the target with its Markdown escapes undone. */
  readonly target: string;
}

interface Extent {
  readonly from: number;
  readonly to: number;
}

const PUNCTUATION = /[!-/:-@[-`{-~]/;

/** Where the image starting at `at` (the `!`) ends, or null. */
function extentAt(line: string, at: number): Extent | null {
  if (line[at] !== "!" || line[at + 1] !== "[") return null;
  let i = at + 2;
  while (i < line.length && line[i] !== "]") {
    if (line[i] === "\\" && PUNCTUATION.test(line[i + 1] ?? "")) i += 1;
    i += 1;
  }
  if (line[i] !== "]" || line[i + 1] !== "(") return null;
  i += 2;
  while (line[i] === " ") i += 1;
  if (line[i] === "<") {
    i += 1;
    while (i < line.length && line[i] !== ">" && line[i] !== "<") {
      if (line[i] === "\\") i += 1;
      i += 1;
    }
    if (line[i] !== ">") return null;
    i += 1;
  } else {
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
  }
  const afterTarget = i;
  while (line[i] === " " || line[i] === "\t") i += 1;
  if (line[i] === '"' && i > afterTarget) {
    i += 1;
    while (i < line.length && line[i] !== '"') i += line[i] === "\\" ? 2 : 1;
    if (line[i] !== '"') return null;
    i += 1;
    while (line[i] === " ") i += 1;
  }
  if (line[i] !== ")") return null;
  return { from: at, to: i + 1 };
}

/** The image starting at `at` (the `!`), when its Markdown reads as one. */
export function imageAt(line: string, at: number): FoundImage | null {
  const extent = extentAt(line, at);
  const record = extent && readImage(line.slice(extent.from, extent.to));
  return record && { ...extent, record, target: imagePath(record.src) };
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
