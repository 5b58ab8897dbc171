/**
 * Mermaid diagrams of an exported note become pictures: each `mermaid`
 * fence is drawn to SVG, painted on a white canvas and put back as a
 * Markdown image with a PNG data URI, so the exported file needs no script.
 */
import { diagramErrorText, renderDiagram } from "../editor/mermaidRenderer";

const FENCE_OPEN = /^( {0,3})(`{3,}|~{3,})\s*([^\s`]*)[^`]*$/;
const DEFAULT_SIZE = { width: 780, height: 400 };
const LARGEST_SIDE = 4096;

/** Draws diagram source to a PNG data URI; rejects with the render error. */
export type DiagramPainter = (source: string) => Promise<string>;

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("The diagram could not be drawn"));
    image.src = url;
  });
}

/** The diagram painted at up to twice its size on white, as PNG. */
export const paintDiagram: DiagramPainter = async (source) => {
  const svg = await renderDiagram(source, false);
  const url = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  const image = await loadImage(url);
  const width = image.naturalWidth || DEFAULT_SIZE.width;
  const height = image.naturalHeight || DEFAULT_SIZE.height;
  const scale = Math.min(2, LARGEST_SIDE / Math.max(width, height));
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  const context = canvas.getContext("2d");
  if (!context) throw new Error("The diagram could not be drawn");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL("image/png");
};

/** The Markdown with every Mermaid block replaced by its picture or its error. */
export async function diagramsAsImages(
  markdown: string,
  paint: DiagramPainter = paintDiagram,
): Promise<string> {
  if (!/mermaid/i.test(markdown)) return markdown;
  const lines = markdown.split("\n");
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const open = FENCE_OPEN.exec(lines[i]!);
    if (!open) {
      out.push(lines[i]!);
      continue;
    }
    const fence = open[2]!;
    const closing = new RegExp(`^ {0,3}${fence[0]}{${fence.length},}\\s*$`);
    let end = i + 1;
    while (end < lines.length && !closing.test(lines[end]!)) end += 1;
    const block = lines.slice(i, Math.min(end + 1, lines.length));
    if (open[3]!.toLowerCase() !== "mermaid" || end >= lines.length) {
      out.push(...block);
      i = end;
      continue;
    }
    const source = lines.slice(i + 1, end).join("\n");
    try {
      out.push(`![Mermaid diagram](${await paint(source)})`);
    } catch (error) {
      const reason = diagramErrorText(error).replace(/[<>]/g, "");
      out.push(`Diagram error: ${reason}`, "", ...block);
    }
    i = end;
  }
  return out.join("\n");
}
