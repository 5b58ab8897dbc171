/**
 * PDF export: a read-only copy of the editor is laid out in page view on the
 * export's paper, off screen, and the host prints the window's page to a
 * PDF whose sheets are the page view's sheets. The print stylesheet shows
 * only that copy, on white paper in the light theme whatever the window's
 * theme, with every piece of editing chrome invisible.
 */
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { editorExtensions } from "../editor/createEditor";
import { editorStyleVariables } from "../editor/editorTheme";
import {
  geometryOf,
  printedTop,
  SHEET_GAP,
  type PageGeometry,
} from "../editor/pageView/pageGeometry";
import { layoutKey, pageGeometry } from "../editor/pageView/pageView";
import type { Settings } from "../settings/defaults";
import { printPdf } from "../shell/host/bridge";

const ROOT_ID = "qy-print-root";
const STYLE_ID = "qy-print-style";
const TAIL_CLASS = "qy-print-tail";
const STABLE_FRAMES = 12;
export const LAYOUT_TIMEOUT_MS = 20_000;
const LIGHT_ROOT = ':root[data-theme="light"]';

const PRINT_COLOURS: Readonly<Record<string, string>> = {
  "--qy-bg": "#ffffff",
  "--qy-surface": "#ffffff",
  "--qy-surface-2": "#fbfbfb",
  "--qy-border": "#e5e5e5",
  "--qy-text": "#1a1a1a",
  "--qy-heading": "#1a1a1a",
  "--qy-text-dim": "#5f5f5f",
  "--qy-accent": "#0067C0",
  "--qy-page-canvas": "#ffffff",
  "--qy-texture": "none",
  "--qy-zoom": "1",
};

/** Editing chrome that must not print but keeps its place in the layout. */
const CHROME = [
  ".cm-cursorLayer",
  ".cm-selectionLayer",
  ".qy-block-marker",
  ".cm-code-copy",
  ".cm-code-wrap",
  ".qy-code-copy",
  ".qy-code-wrap",
  ".cm-image-resize-handle",
  ".cm-image-crop-handle",
  ".cm-image-actions",
  ".cm-image-toolbar",
  ".cm-table-toolbar",
  ".cm-table-selector",
  ".cm-foldGutter",
  ".qy-fold-chevron",
  ".cm-table-resize-indicator",
  ".qy-float-bar",
];

function printStylesheet({ width, height }: PageGeometry): string {
  const root = `#${ROOT_ID}`;
  const chrome = CHROME.map((selector) => `${root} ${selector}`).join(",");
  return `${root}{position:fixed;left:0;top:0;width:${width}px;height:100vh;overflow:hidden;opacity:0;pointer-events:none;z-index:-1;}
${root} .cm-editor{zoom:1;}
${root} *,${root} *::before,${root} *::after{transition:none!important;animation:none!important;}
@media print{
@page{size:${width / 96}in ${height / 96}in;margin:0;}
html,body{width:${width}px!important;height:auto!important;overflow:hidden!important;background:#fff!important;margin:0!important;padding:0!important;}
body>*:not(${root}){display:none!important;}
${root}{position:static;opacity:1;width:${width}px;height:auto;overflow:hidden;z-index:auto;}
${root} .cm-editor,${root} .cm-scroller{width:${width}px;overflow:hidden!important;}
${root} .qy-editor-host,${root} .cm-editor{height:auto!important;background:#fff!important;}
${root} .cm-editor::before,${root} .cm-editor::after{display:none!important;}
${root} .cm-scroller{background:#fff!important;padding-bottom:0!important;margin-top:-${SHEET_GAP}px;}
${root} .cm-content{min-height:0!important;padding-bottom:0!important;box-shadow:none!important;border-radius:0!important;background:#fff!important;}
${root} .qy-page-spacer{height:calc(var(--h) - ${SHEET_GAP}px)!important;}
${root} .qy-page-gap{display:none!important;}
${chrome}{visibility:hidden!important;}
${root} .${TAIL_CLASS}{display:none!important;}
${root},${root} *{-webkit-print-color-adjust:exact;print-color-adjust:exact;}
}`;
}

/** The custom properties the page's stylesheets give the light theme. */
function lightThemeProperties(): Map<string, string> {
  const properties = new Map<string, string>();
  const visit = (rules: CSSRuleList) => {
    for (const rule of rules) {
      if (rule instanceof CSSStyleRule) {
        if (!rule.selectorText.includes(LIGHT_ROOT)) continue;
        for (const name of rule.style) {
          if (name.startsWith("--"))
            properties.set(name, rule.style.getPropertyValue(name).trim());
        }
      } else if (rule instanceof CSSGroupingRule) visit(rule.cssRules);
    }
  };
  for (const sheet of document.styleSheets) {
    try {
      visit(sheet.cssRules);
    } catch {
      // A sheet of another origin cannot be read; it defines no theme.
    }
  }
  return properties;
}

function removePrintRoot(): void {
  document.getElementById(ROOT_ID)?.remove();
  document.getElementById(STYLE_ID)?.remove();
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

function markTail(view: EditorView): void {
  const lines = view.contentDOM.querySelectorAll(".cm-line");
  for (const line of view.contentDOM.querySelectorAll(`.${TAIL_CLASS}`))
    line.classList.remove(TAIL_CLASS);
  lines[lines.length - 1]?.classList.add(TAIL_CLASS);
}

/** Whether some of the note is not drawn yet, or an image or diagram is still loading. */
function layoutPending(view: EditorView): boolean {
  const { from, to } = view.viewport;
  if (from > 0 || to < view.state.doc.length) return true;
  // The scroller holds the sticker layer as well as the text.
  for (const image of view.scrollDOM.querySelectorAll("img"))
    if (!image.complete) return true;
  for (const diagram of view.contentDOM.querySelectorAll(".qy-mermaid"))
    if (
      !diagram.querySelector("svg") &&
      !diagram.classList.contains("qy-mermaid-error")
    )
      return true;
  return false;
}

/** Waits until the layout holds still for a dozen frames; false when it never did. */
async function waitForStableLayout(view: EditorView): Promise<boolean> {
  const deadline = performance.now() + LAYOUT_TIMEOUT_MS;
  let last = "";
  let still = 0;
  while (performance.now() < deadline) {
    await nextFrame();
    const pending = layoutPending(view);
    if (pending) drawWhole(view);
    const key = layoutKey(view);
    still = !pending && key === last ? still + 1 : 0;
    last = key;
    if (still >= STABLE_FRAMES) return true;
  }
  return false;
}

/** Trailing spacers and empty lines of the copied content, which would add a blank sheet. */
function trimTrailing(content: Element): void {
  for (
    let last = content.lastElementChild;
    last;
    last = content.lastElementChild
  ) {
    const blank =
      last.classList.contains("qy-page-spacer") ||
      (last.classList.contains("cm-line") &&
        (last.textContent ?? "").trim() === "" &&
        !last.querySelector("img, svg, canvas"));
    if (!blank) return;
    last.remove();
  }
}

/** Moves every sticker of the copied editor to its place on gapless printed sheets. */
function shiftStickers(copy: HTMLElement, geometry: PageGeometry): void {
  for (const sticker of copy.querySelectorAll<HTMLElement>(
    ".qy-sticker-layer > .cm-image-sticker",
  )) {
    const top = parseFloat(sticker.style.top);
    if (Number.isFinite(top))
      sticker.style.top = `${printedTop(top, geometry)}px`;
  }
}

/** An editor that renders every line, not only those on screen. */
function renderEverything(view: EditorView): void {
  // The editor lifts its viewport limit while the browser prints; this one
  // copy is laid out for printing from the start.
  (view as unknown as { viewState: { printing: boolean } }).viewState.printing =
    true;
  drawWhole(view);
}

/**
 * Asks the editor to draw the whole note. Its printing range starts one top
 * padding (the sheet margin) below the text's top, and its first measure of
 * a tall note puts its whole margin below that, so the lines in the first
 * margin's height (the heading) stay undrawn for good. A scroll target at
 * the start makes the editor choose its drawn range afresh, which then
 * covers the whole note.
 */
function drawWhole(view: EditorView): void {
  if (view.viewport.from > 0)
    view.dispatch({ effects: EditorView.scrollIntoView(0, { y: "start" }) });
  else view.requestMeasure();
}

export interface PdfResult {
  /** False when the layout was still moving after the time-out. */
  readonly settled: boolean;
}

/**
 * Prints `text` (the note at `docPath`) to the PDF file `output` on the
 * paper of `settings`. The print root is removed afterwards, also when
 * printing fails; host errors reject as they are.
 */
export async function printToPdf(
  text: string,
  docPath: string | null,
  settings: Settings,
  output: string,
): Promise<PdfResult> {
  removePrintRoot();
  const geometry = geometryOf(settings);
  const style = document.createElement("style");
  style.id = STYLE_ID;
  style.textContent = printStylesheet(geometry);
  const root = document.createElement("div");
  root.id = ROOT_ID;
  root.className = "qy-editor-scroll";
  root.setAttribute("aria-hidden", "true");
  // Whatever draws itself by the theme (diagrams) draws for light paper here.
  root.dataset.theme = "light";
  const host = document.createElement("div");
  host.className = "qy-editor-host";
  root.appendChild(host);
  const variables: Record<string, string> = {
    "--qy-pg-w": `${geometry.width}px`,
    "--qy-pg-m": `${geometry.margin}px`,
    ...editorStyleVariables(settings, true),
  };
  for (const [name, value] of lightThemeProperties()) variables[name] = value;
  Object.assign(variables, PRINT_COLOURS);
  for (const [name, value] of Object.entries(variables))
    root.style.setProperty(name, value);

  let view: EditorView | null = null;
  try {
    document.head.appendChild(style);
    document.body.appendChild(root);
    const doc = `${text.replace(/\r\n?/g, "\n")}\n`;
    const theme = document.documentElement.getAttribute("data-theme");
    document.documentElement.setAttribute("data-theme", "light");
    try {
      view = new EditorView({
        parent: host,
        state: EditorState.create({
          doc,
          // The caret on the hidden last line, so no line shows its marks.
          selection: { anchor: doc.length },
          extensions: [
            editorExtensions({
              tabId: "qy-print",
              raw: false,
              markdown: true,
              settings: { ...settings, pageView: true, spellcheck: false },
              onChange: () => undefined,
              openers: {
                docPath: () => docPath,
                openDocument: () => undefined,
                openUrl: () => Promise.resolve(),
              },
              pickImage: () => Promise.resolve(null),
            }),
            pageGeometry.of(geometry),
            EditorState.readOnly.of(true),
            EditorView.editable.of(false),
          ],
        }),
      });
    } finally {
      if (theme === null)
        document.documentElement.removeAttribute("data-theme");
      else document.documentElement.setAttribute("data-theme", theme);
    }
    renderEverything(view);
    markTail(view);
    view.scrollDOM.scrollTop = 0;
    const settled = await waitForStableLayout(view);
    markTail(view);

    const copy = view.dom.cloneNode(true) as HTMLElement;
    view.destroy();
    view = null;
    host.replaceChildren(copy);
    shiftStickers(copy, geometry);
    const content = copy.querySelector(".cm-content");
    if (content) trimTrailing(content);
    await document.fonts.ready;
    await nextFrame();
    await printPdf(output, geometry.width / 96, geometry.height / 96);
    return { settled };
  } finally {
    view?.destroy();
    removePrintRoot();
  }
}
