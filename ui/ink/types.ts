/** The ink records: items, actions, the history of a canvas and its paper. */

export const LETTER_W = 816;
export const LETTER_H = 1056;
export const LETTER: { readonly w: number; readonly h: number } = {
  w: LETTER_W,
  h: LETTER_H,
};
export const PAGE_GAP = 28;
/**
 * Most pages a canvas holds: twenty times the pages a new canvas may start
 * with, room for page operations and long PDFs, and few enough that every
 * page of the tallest paper lies within `COORD_LIMIT`.
 */
export const MAX_PAGES = 2000;
/**
 * Coordinates are kept within this many units of the origin (over a
 * kilometre of paper): 2000 tabloid pages fit, and the canvas's 32-bit
 * floats still place a point to half a unit.
 */
export const COORD_LIMIT = 2 ** 22;
export const MARGIN_X = 96;
export const RULE_TOP = 96;
export const RULE_GAP = 32;
export const PEN_COLORS: readonly string[] = [
  "#1B1B1B",
  "#E5252A",
  "#F7630C",
  "#FFC83D",
  "#13A10E",
  "#0067C0",
  "#8764B8",
  "#FFFFFF",
];

export type SegmentKind = "line" | "arrow" | "dblarrow";
export type ClosedKind =
  | "rect"
  | "ellipse"
  | "roundrect"
  | "triangle"
  | "diamond"
  | "pentagon"
  | "hexagon"
  | "star"
  | "callout";
export type ShapeKind = SegmentKind | ClosedKind;
export type ItemKind = "pen" | "highlighter" | ShapeKind | "image";
export type PenStyle = "basic" | "pro" | "calligraphy";

export const SEGMENT_KINDS: readonly SegmentKind[] = [
  "line",
  "arrow",
  "dblarrow",
];
export const CLOSED_KINDS: readonly ClosedKind[] = [
  "rect",
  "ellipse",
  "roundrect",
  "triangle",
  "diamond",
  "pentagon",
  "hexagon",
  "star",
  "callout",
];
export const SHAPE_LABELS: Readonly<Record<ShapeKind, string>> = {
  line: "Line",
  arrow: "Arrow",
  dblarrow: "Double arrow",
  rect: "Rectangle",
  ellipse: "Ellipse",
  roundrect: "Rounded rectangle",
  triangle: "Triangle",
  diamond: "Diamond",
  pentagon: "Pentagon",
  hexagon: "Hexagon",
  star: "Star",
  callout: "Callout",
};

export function isSegment(kind: string): kind is SegmentKind {
  return (SEGMENT_KINDS as readonly string[]).includes(kind);
}

export function isClosed(kind: string): kind is ClosedKind {
  return (CLOSED_KINDS as readonly string[]).includes(kind);
}

export function isShape(kind: string): kind is ShapeKind {
  return isSegment(kind) || isClosed(kind);
}

export interface Crop {
  readonly l: number;
  readonly t: number;
  readonly r: number;
  readonly b: number;
}

export interface InkItem {
  readonly id: string;
  readonly kind: ItemKind;
  readonly style?: PenStyle;
  /** Flat triples x, y, pressure. */
  readonly pts: readonly number[];
  readonly ts?: readonly number[];
  readonly color: string;
  readonly size: number;
  readonly opacity: number;
  readonly fill?: string | null;
  readonly fillOpacity?: number;
  readonly turn?: number;
  readonly src?: string;
  readonly crop?: Crop;
  readonly rot?: number;
  readonly locked?: boolean;
}

export type ActionKind =
  "add" | "shape" | "erase" | "move" | "delete" | "order";

export interface PageSlot {
  readonly s: number | null;
  readonly r?: number;
}

export interface InkOrder {
  readonly ids: readonly string[];
  readonly at: number;
}

export interface InkLayout {
  readonly from: readonly PageSlot[];
  readonly to: readonly PageSlot[];
}

export interface InkAction {
  readonly id: string;
  readonly t: number;
  readonly kind: ActionKind;
  readonly label: string;
  readonly add: readonly InkItem[];
  readonly del: readonly InkItem[];
  readonly base?: boolean;
  readonly pagesDelta?: number;
  readonly order?: InkOrder;
  readonly layout?: InkLayout;
}

export type RecordingOp =
  | { readonly t: number; readonly k: "do"; readonly action: InkAction }
  | { readonly t: number; readonly k: "undo" }
  | { readonly t: number; readonly k: "redo" }
  | {
      readonly t: number;
      readonly k: "text";
      readonly ch: readonly (readonly [number, number, string])[];
    };

export interface Recording {
  readonly id: string;
  readonly name: string;
  readonly startedAt: number;
  readonly duration: number;
  readonly baseText: string | null;
  readonly baseAt: number;
  readonly baseFirst: string;
  readonly baseKey: string;
  readonly baseItems?: readonly InkItem[];
  readonly ops: readonly RecordingOp[];
}

export interface InkBranch {
  readonly at: number;
  readonly actions: readonly InkAction[];
}

export interface InkHistory {
  readonly v: 1;
  readonly actions: readonly InkAction[];
  readonly cursor: number;
  readonly recordings: readonly Recording[];
  /** The redo tail displaced by the last new action; never written. */
  readonly branch?: InkBranch;
}

export interface Size {
  readonly w: number;
  readonly h: number;
}

export interface CanvasPdf {
  readonly id: string;
  readonly pages: number;
  readonly sizes: readonly Size[];
  readonly locked: boolean;
  readonly layout?: readonly PageSlot[];
}

export type PaperKind = "infinite" | "letter" | "ruled" | "rough" | "pdf";

export interface CanvasSpec {
  readonly bg: PaperKind;
  readonly pages: number;
  readonly w?: number;
  readonly h?: number;
  readonly dark?: boolean | "app";
  readonly inkAdapt?: boolean | "dark" | "light";
  readonly pdf?: CanvasPdf;
}

export interface PageGeometry {
  readonly w: number;
  readonly h: number;
  readonly sizes?: readonly Size[];
  readonly tops?: readonly number[];
}

export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

export type Point = readonly [number, number];

/** Scale by `s` and rotate by `rot` about (ox, oy), then move by (dx, dy). */
export interface Transform {
  readonly ox: number;
  readonly oy: number;
  readonly s: number;
  readonly rot: number;
  readonly dx: number;
  readonly dy: number;
}
