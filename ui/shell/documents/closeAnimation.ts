/**
 * The close animation: a still copy of the document surface fades and
 * shrinks over the real one, then the next tab's surface slides in from the
 * side the next tab lies on. Skipped when motion is off.
 */
import { motionReduced } from "../../controls/motion";

export type SlideFrom = "left" | "right";

const SURFACE = ".qy-doc-surface";
const FADE_MS = 150;
const SLIDE_MS = 200;
const SLIDE_PX = 40;
/** After the save confirmation the dialog leaves first. */
const AFTER_CONFIRM_DELAY_MS = 120;

let running: { finish(): void } | null = null;

/** Whether a close animation is still playing. */
export function closeAnimationRunning(): boolean {
  return running !== null;
}

/**
 * Lays the snapshot over the surface before the store removes the tab; the
 * slide starts when the fade has ended, on whatever surface is shown then.
 */
export function startCloseAnimation(
  from: SlideFrom,
  afterConfirm: boolean,
): void {
  running?.finish();
  running = null;
  const surface = document.querySelector<HTMLElement>(SURFACE);
  if (!surface || motionReduced() || typeof surface.animate !== "function")
    return;

  const snapshot = surface.cloneNode(true) as HTMLElement;
  snapshot.classList.add("qy-close-snapshot");
  snapshot.setAttribute("aria-hidden", "true");
  const box = surface.getBoundingClientRect();
  Object.assign(snapshot.style, {
    position: "fixed",
    left: `${box.left}px`,
    top: `${box.top}px`,
    width: `${box.width}px`,
    height: `${box.height}px`,
    pointerEvents: "none",
  });
  document.body.append(snapshot);
  surface.style.visibility = "hidden";

  const fade = snapshot.animate(
    [
      { opacity: 1, transform: "scale(1)" },
      { opacity: 0, transform: "scale(0.92)" },
    ],
    {
      duration: FADE_MS,
      delay: afterConfirm ? AFTER_CONFIRM_DELAY_MS : 0,
      fill: "forwards",
    },
  );
  let slide: Animation | null = null;
  const finish = () => {
    fade.cancel();
    slide?.cancel();
    snapshot.remove();
    document
      .querySelector<HTMLElement>(SURFACE)
      ?.style.removeProperty("visibility");
    if (running === handle) running = null;
  };
  const handle = { finish };
  running = handle;
  fade.onfinish = () => {
    snapshot.remove();
    const next = document.querySelector<HTMLElement>(SURFACE);
    if (!next) return finish();
    next.style.removeProperty("visibility");
    const offset = from === "left" ? -SLIDE_PX : SLIDE_PX;
    slide = next.animate(
      [
        { opacity: 0, transform: `translateX(${offset}px)` },
        { opacity: 1, transform: "translateX(0)" },
      ],
      { duration: SLIDE_MS, easing: "cubic-bezier(0.16, 1, 0.3, 1)" },
    );
    slide.onfinish = finish;
  };
}
