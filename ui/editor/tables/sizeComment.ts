/** The comment line under a table that keeps its column widths and row heights. */

const SIZE_COMMENT =
  /^\s*<!--\s*quillory-(?:cols|rows):[^\s>]*(?:\s+quillory-(?:cols|rows):[^\s>]*)*\s*-->\s*$/;

export function isSizeComment(line: string): boolean {
  return SIZE_COMMENT.test(line);
}

export interface TableSizes {
  readonly cols: number[];
  readonly heights: number[];
}

function sizeList(text: string): number[] {
  return text.split(",").map((part) => {
    const value = Number(part.trim() === "" ? NaN : part);
    return value > 0 ? Math.round(value) : 0;
  });
}

/** The widths and heights of a size comment line. */
export function readSizeComment(line: string): TableSizes {
  const inner = line.trim().slice(4, -3);
  const sizes = { cols: [] as number[], heights: [] as number[] };
  for (const item of inner.trim().split(/\s+/)) {
    const match = /^quillory-(cols|rows):(.*)$/.exec(item);
    if (!match) continue;
    sizes[match[1] === "cols" ? "cols" : "heights"] = sizeList(match[2]!);
  }
  return sizes;
}

const listPart = (values: readonly number[], count: number) =>
  Array.from({ length: count }, (_, i) => {
    const value = Math.round(values[i] ?? 0);
    return value > 0 ? String(value) : "";
  });

/** The size comment for the given sizes, or "" when every size is automatic. */
export function writeSizeComment(
  cols: readonly number[],
  heights: readonly number[],
  colTotal: number,
  rowTotal: number,
): string {
  const parts: string[] = [];
  const widths = listPart(cols, colTotal);
  const rows = listPart(heights, rowTotal);
  if (widths.some((v) => v !== ""))
    parts.push(`quillory-cols:${widths.join(",")}`);
  if (rows.some((v) => v !== "")) parts.push(`quillory-rows:${rows.join(",")}`);
  return parts.length ? `<!--${parts.join(" ")}-->` : "";
}
