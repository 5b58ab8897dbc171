/**
 * Every icon of the UI, from one SVG icon set so that nothing depends on a
 * font the system may lack. The names follow the Windows system icon glyphs
 * the design is drawn with (code point in each comment); only the icons
 * named here are bundled.
 */
import {
  Accessibility16Regular,
  ArrowLeft16Regular,
  Checkmark16Regular,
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
  /** U+E71F */
  zoomOut: ZoomOut16Regular,
  /** U+E8A3 */
  zoomIn: ZoomIn16Regular,
  /** U+E7C3 */
  pageView: DocumentOnePage16Regular,
  /** U+E706 */
  sun: WeatherSunny16Regular,
  /** U+E708 */
  moon: WeatherMoon16Regular,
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
