/**
 * What the ghost window needs to draw a dragged tab: its title, its icon
 * as an image, its unsaved mark and the theme's colours, plus its size and
 * where the pointer holds it.
 */
import type { GhostRequest } from "../host/bridge";

/** The transparent margin around the card, where the ghost page draws its shadow. */
export const GHOST_MARGIN_PX = 12;

const COLOURS = [
  ["bg", "--qy-tab-active"],
  ["fg", "--qy-text"],
  ["dim", "--qy-text-dim"],
  ["border", "--qy-border"],
] as const;

/** The tab's icon as a data URL in the tab's text colour; empty when it has none. */
function iconUrl(tab: HTMLElement, colour: string): string {
  const svg = tab.querySelector("svg.qy-tab-icon");
  if (!svg) return "";
  const copy = svg.cloneNode(true) as SVGElement;
  copy.setAttribute("xmlns", "http://www.w3.org/2000/svg");
  copy.setAttribute("width", "16");
  copy.setAttribute("height", "16");
  copy.style.color = colour;
  const markup = copy.outerHTML.replaceAll("currentColor", colour);
  return `data:image/svg+xml,${encodeURIComponent(markup)}`;
}

export function ghostRequest(
  tab: HTMLElement,
  title: string,
  dirty: boolean,
  pointer: { readonly x: number; readonly y: number },
): GhostRequest {
  const root = getComputedStyle(document.documentElement);
  const query = new URLSearchParams({
    title,
    icon: iconUrl(tab, getComputedStyle(tab).color),
    dirty: dirty ? "1" : "0",
  });
  for (const [key, variable] of COLOURS)
    query.set(key, root.getPropertyValue(variable).trim());
  const box = tab.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  return {
    query: query.toString(),
    width: Math.round(box.width + 2 * GHOST_MARGIN_PX),
    height: Math.round(box.height + 2 * GHOST_MARGIN_PX),
    grabX: (pointer.x - box.left + GHOST_MARGIN_PX) * ratio,
    grabY: (pointer.y - box.top + GHOST_MARGIN_PX) * ratio,
  };
}
