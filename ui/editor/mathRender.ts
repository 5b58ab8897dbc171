/**
 * TeX to HTML with KaTeX, the way every formula of the program is drawn:
 * errors shown inside the formula instead of thrown, and nothing that could
 * make a live link, an element id, an image or other raw HTML (`trust` off).
 * Results are kept in a small cache, since the same formulas are drawn again
 * on every scroll and edit.
 */
import type { Katex } from "./katexLoader";

type KatexOptions = NonNullable<Parameters<Katex["renderToString"]>[1]>;

const OPTIONS: KatexOptions = {
  throwOnError: false,
  trust: false,
  // Non-standard LaTeX KaTeX accepts is drawn without console noise.
  strict: "ignore",
  output: "htmlAndMathml",
};

const CACHE_SIZE = 1000;
const cache = new Map<string, string | null>();

/**
 * The HTML of `tex` in display or inline style, or null when KaTeX fails in
 * a way it does not draw itself (the caller then shows the source).
 */
export function texToHtml(
  katex: Katex,
  tex: string,
  display: boolean,
): string | null {
  const key = (display ? "D" : "I") + tex;
  const cached = cache.get(key);
  if (cached !== undefined) {
    // Most recently used last, so the oldest entry is the first to go.
    cache.delete(key);
    cache.set(key, cached);
    return cached;
  }
  let html: string | null;
  try {
    html = katex.renderToString(tex, { ...OPTIONS, displayMode: display });
  } catch {
    html = null;
  }
  cache.set(key, html);
  if (cache.size > CACHE_SIZE) cache.delete(cache.keys().next().value!);
  return html;
}

/** Fills `element` with the rendering of `tex`, or with the source as text when KaTeX fails. */
export function renderTexInto(
  katex: Katex,
  element: HTMLElement,
  tex: string,
  display: boolean,
): void {
  const html = texToHtml(katex, tex, display);
  if (html === null) element.textContent = tex;
  else element.innerHTML = html;
}
