/** Whether the page should move things: the system's preference and the app's own switch. */

/** The system asks for reduced motion. */
export function systemReducesMotion(): boolean {
  return (
    typeof matchMedia === "function" &&
    matchMedia("(prefers-reduced-motion: reduce)").matches
  );
}

/** Reduced motion from the system, or the root's `qy-no-motion` switch. */
export function motionReduced(): boolean {
  return (
    document.documentElement.classList.contains("qy-no-motion") ||
    systemReducesMotion()
  );
}
