/**
 * The tooltip layer. Native title tooltips look foreign in the frameless
 * window, so while the pointer is over an element its `title` is parked in
 * `data-tip`; the layer would draw that text itself when enabled.
 */
import { useEffect, useLayoutEffect, useRef, useState } from "react";

export const TOOLTIPS_ENABLED = false;

/** Keeps the tooltip this far inside the window. */
const WINDOW_MARGIN = 8;
const GAP = 6;

interface Tip {
  readonly text: string;
  readonly anchor: DOMRect;
}

export function Tooltip() {
  const [tip, setTip] = useState<Tip | null>(null);

  useEffect(() => {
    let parked: HTMLElement | null = null;

    const restore = () => {
      if (parked?.hasAttribute("data-tip")) {
        parked.setAttribute("title", parked.getAttribute("data-tip") ?? "");
        parked.removeAttribute("data-tip");
      }
      parked = null;
      setTip(null);
    };

    const onPointerOver = (event: PointerEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      const element = target?.closest<HTMLElement>("[title], [data-tip]");
      if (!element || element === parked) return;
      restore();
      const title = element.getAttribute("title");
      if (title !== null) {
        element.setAttribute("data-tip", title);
        element.removeAttribute("title");
        parked = element;
      }
      const text = element.getAttribute("data-tip");
      if (text) setTip({ text, anchor: element.getBoundingClientRect() });
    };

    window.addEventListener("pointerover", onPointerOver);
    window.addEventListener("mousedown", restore);
    window.addEventListener("keydown", restore, { capture: true });
    window.addEventListener("blur", restore);
    return () => {
      restore();
      window.removeEventListener("pointerover", onPointerOver);
      window.removeEventListener("mousedown", restore);
      window.removeEventListener("keydown", restore, { capture: true });
      window.removeEventListener("blur", restore);
    };
  }, []);

  return TOOLTIPS_ENABLED && tip ? <TooltipBubble tip={tip} /> : null;
}

/** Above its anchor, or below it when there is no room above; centred, clamped to the window. */
function TooltipBubble({ tip }: { tip: Tip }) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: 0, top: 0, below: false });

  useLayoutEffect(() => {
    const bubble = ref.current?.getBoundingClientRect();
    if (!bubble) return;
    const half = bubble.width / 2;
    const centre = tip.anchor.left + tip.anchor.width / 2;
    const lowest = WINDOW_MARGIN + half;
    const highest = Math.max(lowest, window.innerWidth - WINDOW_MARGIN - half);
    const below = tip.anchor.top - GAP - bubble.height < WINDOW_MARGIN;
    setPlace({
      left: Math.min(Math.max(centre, lowest), highest) - half,
      top: below
        ? tip.anchor.bottom + GAP
        : tip.anchor.top - GAP - bubble.height,
      below,
    });
  }, [tip]);

  return (
    <div
      ref={ref}
      className={place.below ? "qy-tooltip below" : "qy-tooltip"}
      role="tooltip"
      style={{ left: place.left, top: place.top }}
    >
      {tip.text}
    </div>
  );
}
