/**
 * The geometry of image handle drags, apart from the DOM: a corner resizes
 * keeping the frame's ratio, an edge crops (snapping to the picture's edge).
 * Movements are in the image's own axes (already turned back by its rotation).
 */
import type { Corner, Edge } from "./imageDom";
import type { Crop } from "../imageTitle";
import type { NaturalSize } from "./naturalSizes";
import { MAX_WIDTH, MIN_WIDTH, clampCrop, clampRatio } from "../imageTitle";

export const MIN_BOX = 32;
const SNAP_DISTANCE = 8;
/** At least this share of the picture stays visible in each direction. */
const MIN_VISIBLE = 0.08;
/** Crop sides smaller than this are dropped on release. */
const NEGLIGIBLE_SIDE = 0.3;

/** Turns a pointer movement by minus `degrees`, into the image's own axes. */
export function unrotated(dx: number, dy: number, degrees: number) {
  const theta = (-degrees * Math.PI) / 180;
  return {
    dx: dx * Math.cos(theta) - dy * Math.sin(theta),
    dy: dx * Math.sin(theta) + dy * Math.cos(theta),
  };
}

export interface ResizeResult {
  readonly width: number;
  /** How far a sticker's position moves to keep the opposite corner fixed. */
  readonly shiftX: number;
  readonly shiftY: number;
}

/** A corner drag from a frame of w0 × h0; `max` is the largest width allowed. */
export function resizeRule(
  corner: Corner,
  w0: number,
  h0: number,
  dx: number,
  dy: number,
  max: number,
): ResizeResult {
  const ratio = w0 / h0;
  const west = corner.endsWith("w");
  const north = corner.startsWith("n");
  const horizontal = west ? -dx : dx;
  const vertical = (north ? -dy : dy) * ratio;
  const change =
    Math.abs(horizontal) >= Math.abs(vertical) ? horizontal : vertical;
  const width = Math.round(
    Math.min(Math.max(w0 + change, MIN_WIDTH), Math.max(MIN_WIDTH, max)),
  );
  const grown = width - w0;
  return {
    width,
    shiftX: west ? -grown : 0,
    shiftY: north ? -grown / ratio : 0,
  };
}

/** The largest width of a flat image in a text column `contentWidth` wide. */
export const flatMaxWidth = (contentWidth: number) =>
  Math.min(Math.max(contentWidth - 64, MIN_WIDTH), MAX_WIDTH);

export interface CropOptions {
  readonly snap?: boolean;
  /** The box may leave the picture (the frame's ratio then changes). */
  readonly bleed?: boolean;
  readonly symmetric?: boolean;
}

export interface CropResult {
  readonly crop: Crop;
  readonly ratio: number;
  readonly width: number;
  /** How far the box's left and top edges moved, in frame pixels. */
  readonly shiftX: number;
  readonly shiftY: number;
  readonly snapped: boolean;
}

const ZERO: Crop = { l: 0, t: 0, r: 0, b: 0 };

/** An edge drag on a frame of w0 × h0 showing `natural` cropped by `start`. */
export function cropRule(
  edge: Edge,
  w0: number,
  h0: number,
  natural: NaturalSize,
  start: Crop = ZERO,
  dx: number,
  dy: number,
  { snap = true, bleed = false, symmetric = false }: CropOptions = {},
): CropResult {
  const nw = natural.width;
  const nh = natural.height;
  const vw = nw * (1 - (start.l + start.r) / 100);
  const vh = nh * (1 - (start.t + start.b) / 100);
  const c = Math.max(w0 / vw, h0 / vh);
  // The picture in frame pixels, placed so that the start window fills the frame.
  const pic = {
    left: w0 / 2 - ((start.l / 100) * nw + vw / 2) * c,
    top: h0 / 2 - ((start.t / 100) * nh + vh / 2) * c,
    right: 0,
    bottom: 0,
  };
  pic.right = pic.left + nw * c;
  pic.bottom = pic.top + nh * c;
  const box = { left: 0, top: 0, right: w0, bottom: h0 };
  let snapped = false;
  const near = (value: number, target: number) => {
    if (snap && Math.abs(value - target) <= SNAP_DISTANCE) {
      snapped = true;
      return target;
    }
    return value;
  };
  switch (edge) {
    case "e":
      box.right = near(Math.max(w0 + dx, box.left + MIN_BOX), pic.right);
      if (!bleed) box.right = Math.min(box.right, pic.right);
      break;
    case "w":
      box.left = near(Math.min(dx, box.right - MIN_BOX), pic.left);
      if (!bleed) box.left = Math.max(box.left, pic.left);
      break;
    case "n":
      box.top = near(Math.min(dy, box.bottom - MIN_BOX), pic.top);
      if (!bleed) box.top = Math.max(box.top, pic.top);
      break;
    case "s":
      box.bottom = near(Math.max(h0 + dy, box.top + MIN_BOX), pic.bottom);
      if (!bleed) box.bottom = Math.min(box.bottom, pic.bottom);
      break;
  }
  if (symmetric) {
    if (edge === "e" || edge === "w") {
      const inset = Math.min(
        Math.max(box.left, w0 - box.right),
        w0 / 2 - MIN_BOX / 2,
      );
      box.left = inset;
      box.right = w0 - inset;
    } else {
      const inset = Math.min(
        Math.max(box.top, h0 - box.bottom),
        h0 / 2 - MIN_BOX / 2,
      );
      box.top = inset;
      box.bottom = h0 - inset;
    }
  }
  // Back to natural pixels, inside the picture, keeping a visible minimum.
  const clampTo = (v: number, high: number) => Math.min(Math.max(v, 0), high);
  let x0 = clampTo((box.left - pic.left) / c, nw);
  let x1 = clampTo((box.right - pic.left) / c, nw);
  let y0 = clampTo((box.top - pic.top) / c, nh);
  let y1 = clampTo((box.bottom - pic.top) / c, nh);
  if (x1 - x0 < MIN_VISIBLE * nw) {
    if (edge === "w") x0 = Math.max(0, x1 - MIN_VISIBLE * nw);
    else x1 = Math.min(nw, x0 + MIN_VISIBLE * nw);
  }
  if (y1 - y0 < MIN_VISIBLE * nh) {
    if (edge === "n") y0 = Math.max(0, y1 - MIN_VISIBLE * nh);
    else y1 = Math.min(nh, y0 + MIN_VISIBLE * nh);
  }
  const crop = clampCrop({
    l: (x0 / nw) * 100,
    t: (y0 / nh) * 100,
    r: ((nw - x1) / nw) * 100,
    b: ((nh - y1) / nh) * 100,
  });
  const width = box.right - box.left;
  const height = box.bottom - box.top;
  return {
    crop,
    ratio: clampRatio(width / height),
    width,
    shiftX: box.left,
    shiftY: box.top,
    snapped,
  };
}

/** What a finished crop stores: negligible sides dropped, the ratio only when it matters. */
export function settledCrop(result: CropResult, natural: NaturalSize) {
  const side = (v: number) => (v < NEGLIGIBLE_SIDE ? 0 : v);
  const crop = {
    l: side(result.crop.l),
    t: side(result.crop.t),
    r: side(result.crop.r),
    b: side(result.crop.b),
  };
  const windowRatio =
    (natural.width * (1 - (crop.l + crop.r) / 100)) /
    (natural.height * (1 - (crop.t + crop.b) / 100));
  const ratio =
    Math.abs(result.ratio - windowRatio) / windowRatio > 0.005
      ? result.ratio
      : undefined;
  const width = Math.min(
    Math.max(Math.round(result.width), MIN_WIDTH),
    MAX_WIDTH,
  );
  return { crop, ratio, width };
}
