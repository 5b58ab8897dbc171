/** The slash menu's own pictures (check box, speech bubble, picture), drawn in the text colour. */
const SVG = "http://www.w3.org/2000/svg";

const PATHS = {
  checkbox: [
    "M3 2.5h10a.5.5 0 0 1 .5.5v10a.5.5 0 0 1-.5.5H3a.5.5 0 0 1-.5-.5V3a.5.5 0 0 1 .5-.5Z",
    "M5 8.2l2 2 4-4.4",
  ],
  callout: [
    "M3 2.5h10a1 1 0 0 1 1 1v6.5a1 1 0 0 1-1 1H7l-3 2.5v-2.5H3a1 1 0 0 1-1-1V3.5a1 1 0 0 1 1-1Z",
    "M5 5.5h6M5 8h4",
  ],
  image: [
    "M2.5 3h11a.5.5 0 0 1 .5.5v9a.5.5 0 0 1-.5.5h-11a.5.5 0 0 1-.5-.5v-9a.5.5 0 0 1 .5-.5Z",
    "M2.5 11.5l3.5-3.5 2.5 2.5 2-2 3 3",
    "M10.5 6a.01.01 0 1 0 0 .01",
  ],
} as const;

export function slashPicture(name: keyof typeof PATHS): SVGSVGElement {
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("viewBox", "0 0 16 16");
  svg.setAttribute("width", "16");
  svg.setAttribute("height", "16");
  svg.setAttribute("fill", "none");
  svg.setAttribute("stroke", "currentColor");
  svg.setAttribute("stroke-width", "1.1");
  svg.setAttribute("stroke-linecap", "round");
  svg.setAttribute("stroke-linejoin", "round");
  svg.setAttribute("aria-hidden", "true");
  for (const d of PATHS[name]) {
    const path = document.createElementNS(SVG, "path");
    path.setAttribute("d", d);
    svg.append(path);
  }
  return svg;
}
