/**
 * A title wider than its tab scrolls while the pointer is over the tab: it
 * rests, slides to its end at an even pace, rests again and starts over.
 * Not under reduced motion.
 */
import { motionReduced } from "../../controls/motion";

const REST_MS = 1500;
const PX_PER_SECOND = 24;
const MIN_SLIDE_MS = 2500;

/** One round of the scroll for a title `overflow` px wider than its room; null when it fits. */
export function titleScrollRound(
  overflow: number,
): { keyframes: Keyframe[]; duration: number } | null {
  if (!(overflow > 0.5)) return null;
  const slide = Math.max((overflow / PX_PER_SECOND) * 1000, MIN_SLIDE_MS);
  const duration = REST_MS + slide + REST_MS;
  const at = (ms: number) => ms / duration;
  const shifted = `translateX(${-overflow}px)`;
  return {
    duration,
    keyframes: [
      { offset: 0, transform: "translateX(0)" },
      { offset: at(REST_MS), transform: "translateX(0)" },
      { offset: at(REST_MS + slide), transform: shifted },
      { offset: 1, transform: shifted },
    ],
  };
}

/** Starts scrolling the title inside `tab` if it overflows; returns the stop function. */
export function scrollTitle(tab: HTMLElement): () => void {
  const room = tab.querySelector<HTMLElement>(".qy-tab-title");
  const text = tab.querySelector<HTMLElement>(".qy-tab-title-text");
  if (!room || !text || typeof text.animate !== "function" || motionReduced())
    return () => {};
  const round = titleScrollRound(text.scrollWidth - room.clientWidth);
  if (!round) return () => {};
  tab.classList.add("qy-title-scrolling");
  const animation = text.animate(round.keyframes, {
    duration: round.duration,
    iterations: Infinity,
    easing: "linear",
  });
  return () => {
    animation.cancel();
    tab.classList.remove("qy-title-scrolling");
  };
}
