/** Makes SVG from a renderer safe to put into the page. */
import DOMPurify from "dompurify";

/**
 * Keeps only inert SVG: no script, no event handler attributes, no
 * `javascript:` links and no HTML inside `foreignObject`.
 */
export function sanitizeSvg(svg: string): string {
  return DOMPurify.sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true },
    ADD_TAGS: ["style"],
    FORBID_TAGS: ["foreignObject", "script"],
  });
}
