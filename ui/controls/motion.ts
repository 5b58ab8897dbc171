/**
 * Whether the page should move things. Every animation, in a stylesheet or
 * driven from code, stops when the system asks for reduced motion or the
 * root carries the application's own switch; code asks `motionReduced`.
 */

/** The root class that turns motion off (the motion settings set it). */
export const NO_MOTION_CLASS = "qy-no-motion";

function systemReducesMotion(): boolean {
  return (
    typeof matchMedia === "function" &&
    matchMedia("(prefers-reduced-motion: reduce)").matches
  );
}

/** Reduced motion from the system, or the root's `qy-no-motion` switch. */
export function motionReduced(): boolean {
  return (
    document.documentElement.classList.contains(NO_MOTION_CLASS) ||
    systemReducesMotion()
  );
}
