/**
 * The DOM of one image, the same for image widgets and stickers: the wrap,
 * its toolbar, the frame with the clipped picture, the resize and crop
 * handles and the round action buttons, and the live layout that crops,
 * sizes, rotates and places it.
 */
import { iconSvg, type IconName } from "../../controls/icons";
import { IMAGE_SIZES, type Crop, type ImageAttributes } from "../imageTitle";
import type { ImageRecord } from "./imageMarkdown";
import { naturalSize, rememberSize, type NaturalSize } from "./naturalSizes";

export const CORNERS = ["nw", "ne", "sw", "se"] as const;
export const EDGES = ["n", "e", "s", "w"] as const;
export type Corner = (typeof CORNERS)[number];
export type Edge = (typeof EDGES)[number];
export const STICKER_WIDTH = 240;
export const DEFAULT_POS = { x: 24, y: 24 };

function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  attributes: Record<string, string> = {},
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  for (const [key, value] of Object.entries(attributes))
    element.setAttribute(key, value);
  return element;
}

function tool(
  command: string,
  title: string,
  icon: IconName,
  options: { active?: boolean; pressed?: boolean; disabled?: boolean } = {},
): HTMLButtonElement {
  const button = el("button", "qy-btn qy-btn-icon qy-float-tool", {
    type: "button",
    title,
    "aria-label": title,
    "data-image-command": command,
  });
  if (options.active) button.classList.add("active");
  if (options.pressed !== undefined)
    button.setAttribute("aria-pressed", String(options.pressed));
  if (options.disabled) button.disabled = true;
  if (command === "delete") button.setAttribute("data-float-danger", "");
  button.append(iconSvg(icon));
  return button;
}

const separator = () => el("span", "qy-float-sep", { role: "separator" });

/** The floating toolbar of an image. */
function toolbar(record: ImageRecord, alone: boolean): HTMLElement {
  const bar = el("div", "qy-float-bar qy-float-bar-anchored cm-image-toolbar", {
    role: "toolbar",
    "aria-label": "Image tools",
  });
  const { align } = record;
  const sticker = align === "sticker";
  const uninline = align === "inline" && !alone;
  bar.append(
    tool("alt", "Edit image", "image-alt"),
    separator(),
    tool(
      "inline",
      uninline ? "Back to its own line" : "Inline (flow with the text)",
      uninline ? "image-uninline" : "image-inline",
      { active: align === "inline", pressed: uninline },
    ),
    tool("left", "Align left", "image-left", { active: align === "left" }),
    tool("center", "Center image", "image-center", {
      active: align === "center",
    }),
    tool("right", "Align right", "image-right", { active: align === "right" }),
    separator(),
    tool(
      "sticker",
      sticker
        ? "Unsticker (back to a flat image)"
        : "Sticker (floats above text)",
      sticker ? "image-unsticker" : "image-sticker",
      { active: sticker, pressed: sticker },
    ),
  );
  if (sticker)
    bar.append(
      tool("backward", "Send backward (Ctrl+[)", "image-send-backward", {
        disabled: record.z <= 0,
      }),
      tool("forward", "Bring forward (Ctrl+])", "image-bring-forward", {
        disabled: record.z >= 999,
      }),
    );
  const shell = el("span", "cm-image-size-shell");
  shell.append(tool("size", "Image size", "image-size"));
  const menu = el("div", "qy-menu-pop cm-image-size-menu", {
    role: "menu",
    "aria-label": "Image size",
    hidden: "",
  });
  for (const size of IMAGE_SIZES) {
    const option = el("button", "qy-menu-item cm-image-size-option", {
      type: "button",
      role: "menuitemradio",
      "data-image-size": String(size),
      "aria-checked": String(size === record.size),
    });
    if (size === record.size) option.classList.add("active");
    option.textContent = `${size}%`;
    menu.append(option);
  }
  shell.append(menu);
  bar.append(
    separator(),
    shell,
    separator(),
    tool("delete", "Remove image", "delete"),
  );
  return bar;
}

function handles(): HTMLElement[] {
  return [
    ...CORNERS.map((corner) =>
      el("span", `cm-image-resize-handle cm-image-resize-${corner}`, {
        "data-image-resize": corner,
        title: "Resize",
      }),
    ),
    ...EDGES.map((edge) =>
      el("span", `cm-image-crop-handle cm-image-crop-${edge}`, {
        "data-image-crop": edge,
        title: "Crop",
      }),
    ),
  ];
}

function actionButton(
  attribute: string,
  icon: IconName,
  title: string,
): HTMLElement {
  const button = el("button", "qy-btn qy-btn-icon cm-image-circle", {
    type: "button",
    title,
    "aria-label": title,
    [attribute]: "",
  });
  button.append(iconSvg(icon));
  return button;
}

export interface ImageDomOptions {
  readonly url: string;
  readonly record: ImageRecord;
  readonly from: number;
  readonly alone: boolean;
}

/** Builds the image DOM; its live layout is applied at once and whenever the picture loads. */
export function buildImageDom({
  url,
  record,
  from,
  alone,
}: ImageDomOptions): HTMLElement {
  const sticker = record.align === "sticker";
  const wrap = el("span", `cm-image-wrap cm-image-${record.align}`, {
    "data-image-from": String(from),
    contenteditable: "false",
  });
  const frame = el("span", "cm-image-frame");
  const clip = el("span", "cm-image-clip");
  const img = el("img", "cm-img");
  img.draggable = false;
  img.alt = record.alt;
  if (record.title) img.title = record.title;
  const known = naturalSize(url);
  if (known) {
    img.width = known.width;
    img.height = known.height;
  }
  img.src = url;
  clip.append(img);
  frame.append(clip);
  if (sticker || record.width !== undefined) {
    wrap.classList.add("cm-image-custom-width");
    frame.style.width = `${record.width ?? STICKER_WIDTH}px`;
  } else if (record.size !== 100) {
    wrap.classList.add("cm-image-sized");
    wrap.dataset.imageSize = String(record.size);
    frame.style.width = `${record.size}%`;
  }
  wrap.append(toolbar(record, alone), frame);
  if (sticker) {
    const controls = el("span", "cm-image-controls");
    controls.append(...handles());
    wrap.append(controls);
  } else frame.append(...handles());
  const actions = el("span", "cm-image-actions");
  actions.append(
    actionButton("data-image-rotate", "image-rotate", "Rotate"),
    actionButton("data-image-move", "image-move", "Move"),
  );
  wrap.append(actions);
  layouts.set(wrap, record);
  img.addEventListener("load", () => {
    rememberSize(url, { width: img.naturalWidth, height: img.naturalHeight });
    applyLayout(wrap);
  });
  applyLayout(wrap);
  return wrap;
}

const layouts = new WeakMap<HTMLElement, ImageRecord>();

/** The record a wrap was built from. */
export function recordOf(wrap: HTMLElement): ImageRecord | undefined {
  return layouts.get(wrap);
}

/** Replaces the record the wrap's layout follows (during a drag) and re-applies it. */
export function setLayoutRecord(wrap: HTMLElement, record: ImageRecord) {
  layouts.set(wrap, record);
  applyLayout(wrap);
}

export function pictureSize(img: HTMLImageElement): NaturalSize | null {
  if (img.naturalWidth > 0 && img.naturalHeight > 0)
    return { width: img.naturalWidth, height: img.naturalHeight };
  const width = Number(img.getAttribute("width"));
  const height = Number(img.getAttribute("height"));
  return width > 0 && height > 0 ? { width, height } : null;
}

export const isCropped = (record: ImageAttributes) =>
  record.ratio !== undefined ||
  (record.crop !== undefined &&
    (record.crop.l !== 0 ||
      record.crop.t !== 0 ||
      record.crop.r !== 0 ||
      record.crop.b !== 0));

/** Where the picture sits inside a cropped frame, in percent of the frame. */
export function cropPlacement(
  natural: NaturalSize,
  crop: Crop,
  ratio: number | undefined,
) {
  const vw = natural.width * (1 - (crop.l + crop.r) / 100);
  const vh = natural.height * (1 - (crop.t + crop.b) / 100);
  const ar = ratio ?? vw / vh;
  const s = Math.max(1 / vw, 1 / (ar * vh));
  return {
    ar,
    width: natural.width * s * 100,
    left: 50 - ((crop.l / 100) * natural.width + vw / 2) * s * 100,
    top: 50 - ((crop.t / 100) * natural.height + vh / 2) * s * ar * 100,
  };
}

/** Applies the live layout of a wrap from its record and the picture's size. */
export function applyLayout(wrap: HTMLElement): void {
  const record = layouts.get(wrap);
  const frame = wrap.querySelector<HTMLElement>(":scope > .cm-image-frame");
  const img = frame?.querySelector<HTMLImageElement>("img.cm-img");
  if (!record || !frame || !img) return;
  const natural = pictureSize(img);
  const cropped = isCropped(record) && natural !== null;
  wrap.classList.toggle("cm-image-cropped", cropped);
  if (cropped) {
    const place = cropPlacement(
      natural,
      record.crop ?? { l: 0, t: 0, r: 0, b: 0 },
      record.ratio,
    );
    frame.style.aspectRatio = String(place.ar);
    Object.assign(img.style, {
      position: "absolute",
      maxWidth: "none",
      width: `${place.width}%`,
      left: `${place.left}%`,
      top: `${place.top}%`,
    });
  } else {
    frame.style.aspectRatio = "";
    Object.assign(img.style, {
      position: "",
      maxWidth: "",
      width: "",
      left: "",
      top: "",
    });
  }
  const sticker = record.align === "sticker";
  if (
    record.align === "inline" &&
    record.size !== 100 &&
    record.width === undefined
  ) {
    const parent = wrap.parentElement;
    if (parent) {
      const style = getComputedStyle(parent);
      const content =
        parent.clientWidth -
        parseFloat(style.paddingLeft) -
        parseFloat(style.paddingRight);
      frame.style.width = `${Math.round((content * record.size) / 100)}px`;
    }
  }
  const rotate = record.rotate;
  wrap.classList.toggle("cm-image-rotated", rotate !== 0);
  const turn = rotate === 0 ? "" : `rotate(${rotate}deg)`;
  frame.style.transform = turn;
  const controls = wrap.querySelector<HTMLElement>(
    ":scope > .cm-image-controls",
  );
  if (controls) controls.style.transform = turn;
  const w = frame.offsetWidth;
  const h = frame.offsetHeight;
  if (!sticker && (rotate === 90 || rotate === 270) && w > 0) {
    frame.style.margin = `${(w - h) / 2}px ${(h - w) / 2}px`;
  } else frame.style.margin = "";
  if (sticker) {
    const theta = (rotate * Math.PI) / 180;
    const padY =
      rotate === 0
        ? 0
        : Math.max(
            0,
            (Math.abs(Math.sin(theta)) * w +
              Math.abs(Math.cos(theta)) * h -
              h) /
              2,
          );
    wrap.style.setProperty("--qy-pad-y", `${padY}px`);
    frame.style.zIndex = String(10 + record.z);
    wrap.style.zIndex = String(10 + record.z);
    const pos = record.pos ?? DEFAULT_POS;
    wrap.style.left = `${pos.x}px`;
    wrap.style.top = `${pos.y}px`;
  } else {
    wrap.style.removeProperty("--qy-pad-y");
    frame.style.zIndex = "";
    wrap.style.zIndex = "";
    wrap.style.left = "";
    wrap.style.top = "";
  }
}
