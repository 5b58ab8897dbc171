/** The paper under the ink: pages of blank, ruled or textured paper, or the infinite canvas's grid. */
import { memo } from "react";
import { pageRect } from "../ink/geometry";
import {
  MARGIN_X,
  RULE_GAP,
  RULE_TOP,
  type CanvasSpec,
  type PageGeometry,
} from "../ink/types";

/** Dark paper: `dark` set, or following the app theme while it is dark. */
export function paperIsDark(spec: CanvasSpec, appDark: boolean): boolean {
  return spec.dark === true || (spec.dark === "app" && appDark);
}

function Rules({ h }: { readonly h: number }) {
  const rules: number[] = [];
  for (let y = RULE_TOP; y < h - 24; y += RULE_GAP) rules.push(y);
  return (
    <>
      {rules.map((y) => (
        <div key={y} className="qy-paper-rule" style={{ top: y }} />
      ))}
      <div className="qy-paper-margin" style={{ left: MARGIN_X }} />
    </>
  );
}

/** Kept apart from the ink's renders: a pen or eraser move must not rebuild every page. */
export const Pages = memo(function Pages({
  spec,
  geometry,
  count,
  appDark,
}: {
  readonly spec: CanvasSpec;
  readonly geometry: PageGeometry;
  readonly count: number;
  readonly appDark: boolean;
}) {
  const bg = spec.bg === "pdf" ? "letter" : spec.bg;
  const dark =
    (bg === "letter" || bg === "ruled") && paperIsDark(spec, appDark);
  return (
    <>
      {Array.from({ length: count }, (_, i) => {
        const r = pageRect(geometry, i);
        return (
          <div
            key={i}
            className={`qy-canvas-page qy-canvas-${bg}${dark ? " qy-paper-dark" : ""}`}
            style={{ left: r.x, top: r.y, width: r.w, height: r.h }}
          >
            {bg === "ruled" && <Rules h={r.h} />}
          </div>
        );
      })}
    </>
  );
});
