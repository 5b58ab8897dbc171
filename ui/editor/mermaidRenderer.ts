/**
 * Renders Mermaid diagram source to sanitised SVG. Mermaid is loaded on the
 * first render, so notes without diagrams never pay for it. Renders run one
 * after another (Mermaid keeps global configuration) and are cached by theme
 * and source.
 */
type MermaidModule = typeof import("./mermaidModule");

const CACHE_LIMIT = 100;
/**
 * Configuration that a diagram's own `%%{init: …}%%` directive may not
 * change: the security level, the sanitiser's settings and everything that
 * would let labels carry HTML.
 */
const SECURE_KEYS = [
  "secure",
  "securityLevel",
  "startOnLoad",
  "maxTextSize",
  "maxEdges",
  "suppressErrorRendering",
  "dompurifyConfig",
  "htmlLabels",
  "flowchart",
  "themeCSS",
];

let loading: Promise<MermaidModule> | null = null;
let queue: Promise<unknown> = Promise.resolve();
let counter = 0;
const cache = new Map<string, string>();

function loadMermaid(): Promise<MermaidModule> {
  loading ??= import("./mermaidModule");
  // A failed load is tried again by the next render.
  loading.catch(() => (loading = null));
  return loading;
}

function remember(key: string, svg: string) {
  if (cache.size >= CACHE_LIMIT) {
    const oldest = cache.keys().next().value;
    if (oldest !== undefined) cache.delete(oldest);
  }
  cache.set(key, svg);
}

async function renderNow(source: string, dark: boolean): Promise<string> {
  const { mermaid, sanitizeSvg } = await loadMermaid();
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: "strict",
    theme: dark ? "dark" : "default",
    suppressErrorRendering: true,
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    secure: SECURE_KEYS,
  });
  counter += 1;
  const { svg } = await mermaid.render(`qy-diagram-${counter}`, source);
  return sanitizeSvg(svg);
}

/** The diagram of `source` as SVG text; rejects with Mermaid's error for bad source. */
export function renderDiagram(source: string, dark: boolean): Promise<string> {
  const key = `${dark ? "dark" : "light"}\u0000${source}`;
  const cached = cache.get(key);
  if (cached !== undefined) return Promise.resolve(cached);
  const render = queue.then(() => renderNow(source, dark));
  queue = render.catch(() => undefined);
  return render.then((svg) => {
    remember(key, svg);
    return svg;
  });
}

/** The text of a render failure, for "Diagram error: …". */
export function diagramErrorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && "message" in error)
    return String((error as { message: unknown }).message);
  return String(error);
}
