/**
 * Every icon of the UI, from one SVG icon set so that nothing depends on a
 * font the system may lack. The names follow the Windows system icon glyphs
 * the design is drawn with (code point in each comment); only the icons
 * named here are bundled.
 */
import {
  ArrowMoveRegular,
  ArrowRotateClockwise16Regular,
  ArrowSortDown16Regular,
  ArrowSortUp16Regular,
  Delete16Regular,
  DocumentPdf16Regular,
  ImageEdit16Regular,
  Resize16Regular,
  Sticker16Regular,
  TextAlignCenter16Regular,
  TextAlignLeft16Regular,
  TextAlignRight16Regular,
  ArrowRedo16Regular,
  ArrowUndo16Regular,
  DocumentAdd16Regular,
  PanelRight16Regular,
  PanelRightContract16Regular,
  Eraser20Regular,
  HandLeft16Regular,
  Highlight16Regular,
  Pen16Regular,
  Accessibility16Regular,
  TableCellsMerge16Regular,
  TableCellsSplit16Regular,
  TableDeleteColumn16Regular,
  TableDeleteRow16Regular,
  TableInsertColumn16Regular,
  TableInsertRow16Regular,
  ArrowCollapseAll16Regular,
  ArrowExpandAll16Regular,
  ArrowRight16Regular,
  ArrowSwap16Regular,
  ChevronDoubleDown16Regular,
  ChevronDoubleUp16Regular,
  Code16Regular,
  CodeBlock16Regular,
  Flowchart16Regular,
  LineHorizontal116Regular,
  Comment16Regular,
  Link16Regular,
  MathFormula16Regular,
  MathSymbols16Regular,
  MoreHorizontal16Regular,
  Search16Regular,
  ArrowDown16Regular,
  ArrowUp16Regular,
  Options16Regular,
  Table16Regular,
  TextBold16Regular,
  TextBulletListLtr16Regular,
  TextClearFormatting16Regular,
  TextCollapse16Regular,
  TextIndentDecreaseLtr16Regular,
  TextIndentIncreaseLtr16Regular,
  TextItalic16Regular,
  TextNumberListLtr16Regular,
  TextQuote16Regular,
  TextStrikethrough16Regular,
  TextUnderline16Regular,
  TextWrap16Regular,
  ArrowLeft16Regular,
  Apps16Regular,
  Box16Regular,
  Braces16Regular,
  Bug16Regular,
  Checkmark16Regular,
  CodeCs16Regular,
  CodeFs16Regular,
  CodeJs16Regular,
  CodePy16Regular,
  CodeRb16Regular,
  CodeTs16Regular,
  Copy16Regular,
  Cube16Regular,
  Database16Regular,
  DataPie16Regular,
  Diamond16Regular,
  DocumentCode16Regular,
  Globe16Regular,
  Hexagon16Regular,
  Markdown16Regular,
  PaintBrush16Regular,
  Phone16Regular,
  Rocket16Regular,
  Server16Regular,
  Shapes16Regular,
  Sparkle16Regular,
  Star16Regular,
  TextWrapOff16Regular,
  Triangle16Regular,
  WindowConsole20Regular,
  Wrench16Regular,
  ChevronDown16Regular,
  ChevronLeft16Regular,
  ChevronRight16Regular,
  ChevronUp16Regular,
  Color16Regular,
  Dismiss16Regular,
  DocumentOnePage16Regular,
  Edit16Regular,
  Image16Regular,
  Info16Regular,
  Megaphone16Regular,
  Open16Regular,
  Settings16Regular,
  Square16Regular,
  SquareMultiple16Regular,
  Subtract16Regular,
  WeatherMoon16Regular,
  WeatherSunny16Regular,
  ZoomIn16Regular,
  ZoomOut16Regular,
  type FluentIcon,
} from "@fluentui/react-icons";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

export const ICONS = {
  /** U+E72B */
  back: ArrowLeft16Regular,
  /** U+E921 */
  minimize: Subtract16Regular,
  /** U+E922 */
  maximize: Square16Regular,
  /** U+E923 */
  restore: SquareMultiple16Regular,
  /** U+E8BB */
  close: Dismiss16Regular,
  /** U+E711 */
  cancel: Dismiss16Regular,
  /** U+E73E */
  check: Checkmark16Regular,
  /** U+E974 (submenu arrow) and U+E76C */
  chevronRight: ChevronRight16Regular,
  /** U+E76B */
  chevronLeft: ChevronLeft16Regular,
  /** U+E70E */
  chevronUp: ChevronUp16Regular,
  /** U+E70D */
  chevronDown: ChevronDown16Regular,
  /** U+E713 */
  settings: Settings16Regular,
  /** U+E790 */
  color: Color16Regular,
  /** U+E70F */
  edit: Edit16Regular,
  /** U+E776 */
  accessibility: Accessibility16Regular,
  /** U+E8B9 */
  picture: Image16Regular,
  /** U+E8A7 */
  openInNewWindow: Open16Regular,
  /** U+E946 */
  info: Info16Regular,
  /** The announcement of what is new. */
  announce: Megaphone16Regular,
  /** U+E712: the overflow of a toolbar. */
  more: MoreHorizontal16Regular,
  /** U+E96E / U+E96D: collapse and expand the editing ribbon. */
  collapseRibbon: ChevronDoubleUp16Regular,
  expandRibbon: ChevronDoubleDown16Regular,
  /** U+E8FD */
  bulletList: TextBulletListLtr16Regular,
  /** U+E9D5 */
  orderedList: TextNumberListLtr16Regular,
  /** U+E8DD */
  bold: TextBold16Regular,
  /** U+E8DB */
  italic: TextItalic16Regular,
  /** U+E8DC */
  underline: TextUnderline16Regular,
  /** U+EDE0 */
  strikethrough: TextStrikethrough16Regular,
  /** U+E71B */
  link: Link16Regular,
  /** U+ED65 */
  table: Table16Regular,
  /** The table widget's toolbar. */
  "table-align-left": TextAlignLeft16Regular,
  "table-align-center": TextAlignCenter16Regular,
  "table-align-right": TextAlignRight16Regular,
  "table-row-above": TableInsertRow16Regular,
  "table-row-below": TableInsertRow16Regular,
  "table-col-left": TableInsertColumn16Regular,
  "table-col-right": TableInsertColumn16Regular,
  "table-merge": TableCellsMerge16Regular,
  "table-unmerge": TableCellsSplit16Regular,
  "table-del-row": TableDeleteRow16Regular,
  "table-del-col": TableDeleteColumn16Regular,
  /** U+E74D */
  delete: Delete16Regular,
  /** U+E9B2 */
  quote: TextQuote16Regular,
  /** U+E943 */
  inlineCode: Code16Regular,
  codeBlock: CodeBlock16Regular,
  // The slash menu's divider and diagram items.
  divider: LineHorizontal116Regular,
  mermaid: Flowchart16Regular,
  /** U+E8EF */
  inlineMath: MathSymbols16Regular,
  mathBlock: MathFormula16Regular,
  /** U+E75C */
  clearFormat: TextClearFormatting16Regular,
  /** U+E90A */
  comment: Comment16Regular,
  /** U+E8E4 */
  indent: TextIndentIncreaseLtr16Regular,
  /** U+E8E3 */
  outdent: TextIndentDecreaseLtr16Regular,
  /** U+E721 */
  find: Search16Regular,
  /** U+E8AB */
  replace: ArrowSwap16Regular,
  /** U+E74B / U+E74A: the find bar's next and previous match. */
  findDown: ArrowDown16Regular,
  findUp: ArrowUp16Regular,
  /** U+E713: the find bar's search options. */
  findOptions: Options16Regular,
  /** U+E72A */
  goToLine: ArrowRight16Regular,
  /** U+E751 */
  wordWrap: TextWrap16Regular,
  /** U+E894 */
  trimWhitespace: TextCollapse16Regular,
  /** U+E92D */
  foldAll: ArrowCollapseAll16Regular,
  /** U+E92E */
  unfoldAll: ArrowExpandAll16Regular,
  /** U+E8C8 */
  copy: Copy16Regular,
  /** U+E73E, after a successful copy. */
  tick: Checkmark16Regular,
  /** A code block that wraps its lines. */
  codeWrap: TextWrap16Regular,
  /** A code block that scrolls its long lines. */
  codeExtend: TextWrapOff16Regular,
  /** U+E943 */
  code: Code16Regular,
  // The glyphs that language icons are drawn from (see languageIcons).
  langJs: CodeJs16Regular,
  langTs: CodeTs16Regular,
  langPy: CodePy16Regular,
  langCs: CodeCs16Regular,
  langFs: CodeFs16Regular,
  langRb: CodeRb16Regular,
  langBraces: Braces16Regular,
  langConsole: WindowConsole20Regular,
  langData: Database16Regular,
  langWeb: Globe16Regular,
  langStyle: PaintBrush16Regular,
  langDocument: DocumentCode16Regular,
  langMarkdown: Markdown16Regular,
  langMath: MathFormula16Regular,
  langApps: Apps16Regular,
  langBox: Box16Regular,
  langBug: Bug16Regular,
  langCube: Cube16Regular,
  langChart: DataPie16Regular,
  langDiamond: Diamond16Regular,
  langHexagon: Hexagon16Regular,
  langPhone: Phone16Regular,
  langRocket: Rocket16Regular,
  langServer: Server16Regular,
  langShapes: Shapes16Regular,
  langSparkle: Sparkle16Regular,
  langStar: Star16Regular,
  langTriangle: Triangle16Regular,
  langWrench: Wrench16Regular,
  /** U+E71F */
  zoomOut: ZoomOut16Regular,
  /** U+E8A3 */
  zoomIn: ZoomIn16Regular,
  /** U+E7C3 */
  pageView: DocumentOnePage16Regular,
  /** U+E706 */
  sun: WeatherSunny16Regular,
  /** Image tools. */
  "image-alt": ImageEdit16Regular,
  "image-inline": TextWrap16Regular,
  "image-uninline": TextWrapOff16Regular,
  "image-left": TextAlignLeft16Regular,
  "image-center": TextAlignCenter16Regular,
  "image-right": TextAlignRight16Regular,
  "image-sticker": Sticker16Regular,
  "image-unsticker": Image16Regular,
  "image-send-backward": ArrowSortDown16Regular,
  "image-bring-forward": ArrowSortUp16Regular,
  "image-size": Resize16Regular,
  "image-rotate": ArrowRotateClockwise16Regular,
  "image-move": ArrowMoveRegular,
  /** U+E708 */
  moon: WeatherMoon16Regular,
  /** Canvas markup tools and picture controls. */
  inkUndo: ArrowUndo16Regular,
  inkRedo: ArrowRedo16Regular,
  handSelect: HandLeft16Regular,
  pen: Pen16Regular,
  highlighter: Highlight16Regular,
  eraser: Eraser20Regular,
  shapes: Shapes16Regular,
  deleteSelection: Delete16Regular,
  addPage: DocumentAdd16Regular,
  addPdfPages: DocumentPdf16Regular,
  showSidePanel: PanelRight16Regular,
  hideSidePanel: PanelRightContract16Regular,
  sendBackward: ArrowSortDown16Regular,
  bringForward: ArrowSortUp16Regular,
  imageSize: Resize16Regular,
} as const satisfies Record<string, FluentIcon>;

export type IconName = keyof typeof ICONS;

/** An icon that decorates a labelled control: hidden from assistive technology. */
export function Icon({
  name,
  className,
}: {
  readonly name: IconName;
  readonly className?: string;
}) {
  const Glyph = ICONS[name];
  return (
    <Glyph
      className={className ? `qy-icon ${className}` : "qy-icon"}
      aria-hidden="true"
      data-icon={name}
    />
  );
}

const templates = new Map<IconName, SVGSVGElement>();
const waiting = new Map<IconName, ((template: SVGSVGElement) => void)[]>();

/**
 * Renders every icon asked for since the last turn, once each. It runs on
 * its own turn because a synchronous render is not possible while React is
 * committing, which is when editors build their widgets.
 */
function renderWaiting() {
  const names = [...waiting.keys()];
  const host = document.createElement("div");
  const root = createRoot(host);
  flushSync(() =>
    root.render(
      <>
        {names.map((name) => (
          <Icon key={name} name={name} />
        ))}
      </>,
    ),
  );
  const rendered = [...host.querySelectorAll("svg")];
  root.unmount();
  names.forEach((name, index) => {
    const template = rendered[index];
    const uses = waiting.get(name) ?? [];
    waiting.delete(name);
    if (!template) return;
    templates.set(name, template);
    for (const use of uses) use(template);
  });
}

/** Calls `use` with the rendered SVG of icon `name`: at once when it is known, else on the next turn. */
export function withIconTemplate(
  name: IconName,
  use: (template: SVGSVGElement) => void,
): void {
  const template = templates.get(name);
  if (template) return use(template);
  const uses = waiting.get(name);
  if (uses) return void uses.push(use);
  if (waiting.size === 0) setTimeout(renderWaiting);
  waiting.set(name, [use]);
}

/** An SVG element of icon `name`, for DOM built outside React (editor widgets). */
export function iconSvg(name: IconName, size = 16): SVGSVGElement {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.setAttribute("width", String(size));
  svg.setAttribute("height", String(size));
  svg.setAttribute("aria-hidden", "true");
  svg.dataset.icon = name;
  withIconTemplate(name, (template) => {
    svg.setAttribute(
      "viewBox",
      template.getAttribute("viewBox") ?? "0 0 16 16",
    );
    svg.setAttribute("fill", "currentColor");
    svg.replaceChildren(
      ...[...template.childNodes].map((child) => child.cloneNode(true)),
    );
  });
  return svg;
}
