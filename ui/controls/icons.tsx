/**
 * Every icon of the UI, from one SVG icon set so that nothing depends on a
 * font the system may lack. The names follow the Windows system icon glyphs
 * the design is drawn with (code point in each comment); only the icons
 * named here are bundled.
 */
import {
  Accessibility16Regular,
  ArrowCollapseAll16Regular,
  ArrowExpandAll16Regular,
  ArrowRight16Regular,
  ArrowSwap16Regular,
  ChevronDoubleDown16Regular,
  ChevronDoubleUp16Regular,
  Code16Regular,
  CodeBlock16Regular,
  Comment16Regular,
  Link16Regular,
  MathFormula16Regular,
  MathSymbols16Regular,
  MoreHorizontal16Regular,
  Search16Regular,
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
  Checkmark16Regular,
  ChevronDown16Regular,
  ChevronLeft16Regular,
  ChevronRight16Regular,
  ChevronUp16Regular,
  Color16Regular,
  Dismiss16Regular,
  Edit16Regular,
  Image16Regular,
  Info16Regular,
  Megaphone16Regular,
  Open16Regular,
  Settings16Regular,
  Square16Regular,
  SquareMultiple16Regular,
  Subtract16Regular,
  type FluentIcon,
} from "@fluentui/react-icons";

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
  /** U+E9B2 */
  quote: TextQuote16Regular,
  /** U+E943 */
  inlineCode: Code16Regular,
  codeBlock: CodeBlock16Regular,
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
