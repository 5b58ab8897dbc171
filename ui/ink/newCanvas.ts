/** The new-canvas choices: paper kinds, page sizes and the stored last choice (`qy.newCanvas`). */
import type { CanvasSpec, PaperKind } from "./types";

export const NEW_CANVAS_KEY = "qy.newCanvas";

export type NewPaperKind = Exclude<PaperKind, "pdf">;

export const PAPER_KINDS: readonly {
  readonly bg: NewPaperKind;
  readonly label: string;
  readonly note: string;
}[] = [
  {
    bg: "infinite",
    label: "Infinite Canvas",
    note: "No page edges, pans and zooms freely",
  },
  { bg: "letter", label: "Blank", note: "Plain white pages" },
  {
    bg: "ruled",
    label: "Notebook Paper",
    note: "Ruled lines and a red margin",
  },
  { bg: "rough", label: "Rough Notebook", note: "Textured paper" },
];

const mm = (v: number) => Math.round((v * 96) / 25.4);
const inch = (v: number) => Math.round(v * 96);

export const PAGE_SIZES: readonly {
  readonly id: string;
  readonly label: string;
  readonly w: number;
  readonly h: number;
}[] = [
  { id: "a3", label: "A3 - 297 × 420 mm", w: mm(297), h: mm(420) },
  { id: "a4", label: "A4 - 210 × 297 mm", w: mm(210), h: mm(297) },
  { id: "a5", label: "A5 - 148 × 210 mm", w: mm(148), h: mm(210) },
  { id: "b4", label: "B4 - 250 × 353 mm", w: mm(250), h: mm(353) },
  { id: "b5", label: "B5 - 176 × 250 mm", w: mm(176), h: mm(250) },
  { id: "jisb4", label: "JIS B4 - 10.12 × 14.33 in", w: mm(257), h: mm(364) },
  { id: "jisb5", label: "JIS B5 - 7.17 × 10.12 in", w: mm(182), h: mm(257) },
  { id: "legal", label: "US Legal - 8.5 × 14 in", w: inch(8.5), h: inch(14) },
  { id: "letter", label: "US Letter - 8.5 × 11 in", w: inch(8.5), h: inch(11) },
  { id: "tabloid", label: "US Tabloid - 11 × 17 in", w: inch(11), h: inch(17) },
  {
    id: "juniorlegal",
    label: "US Junior Legal - 5 × 8 in",
    w: inch(5),
    h: inch(8),
  },
  {
    id: "halfletter",
    label: "US Half Letter - 5.5 × 8.5 in",
    w: inch(5.5),
    h: inch(8.5),
  },
];

export interface NewCanvasChoices {
  readonly bg: NewPaperKind;
  readonly size: string;
  readonly pages: number;
  readonly orientation: "portrait" | "landscape";
  readonly dark: boolean | "app";
}

export const DEFAULT_NEW_CANVAS: NewCanvasChoices = {
  bg: "infinite",
  size: "letter",
  pages: 1,
  orientation: "portrait",
  dark: false,
};

/** Each field checked on its own; unreadable JSON gives the defaults. */
export function readNewCanvasChoices(text: string | null): NewCanvasChoices {
  let v: Record<string, unknown> = {};
  try {
    const parsed: unknown = text ? JSON.parse(text) : null;
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed))
      v = parsed as Record<string, unknown>;
  } catch {
    v = {};
  }
  const bg = PAPER_KINDS.find((kind) => kind.bg === v.bg)?.bg;
  const size = PAGE_SIZES.find((entry) => entry.id === v.size)?.id;
  const pages =
    typeof v.pages === "number" && Number.isFinite(v.pages)
      ? Math.min(100, Math.max(1, Math.round(v.pages)))
      : 1;
  return {
    bg: bg ?? DEFAULT_NEW_CANVAS.bg,
    size: size ?? DEFAULT_NEW_CANVAS.size,
    pages,
    orientation: v.orientation === "landscape" ? "landscape" : "portrait",
    dark: v.dark === "app" ? "app" : v.dark === true,
  };
}

/** Whether the paper kind offers a light, dark or app-following theme. */
export function paperHasTheme(bg: PaperKind): boolean {
  return bg === "letter" || bg === "ruled";
}

export function canvasSpecFor(choices: NewCanvasChoices): CanvasSpec {
  if (choices.bg === "infinite") return { bg: "infinite", pages: 1 };
  const size =
    PAGE_SIZES.find((entry) => entry.id === choices.size) ??
    PAGE_SIZES.find((entry) => entry.id === "letter")!;
  const landscape = choices.orientation === "landscape";
  return {
    bg: choices.bg,
    pages: choices.pages,
    w: landscape ? size.h : size.w,
    h: landscape ? size.w : size.h,
    ...(paperHasTheme(choices.bg) && choices.dark !== false
      ? { dark: choices.dark }
      : {}),
  };
}
