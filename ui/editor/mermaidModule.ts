/**
 * Mermaid and the SVG sanitiser, loaded together on the first diagram so
 * that notes without diagrams start without either.
 */
export { default as mermaid } from "mermaid";
export { sanitizeSvg } from "./svgSanitizer";
