/**
 * The application root's classes: the UI flags as the page shows them, the
 * sidebar's and ribbon's motion, and where the sidebar has no place.
 */
import { useLayoutEffect, useRef, useState } from "react";
import { motionReduced } from "../../controls/motion";
import { useDocumentStore } from "../store";

/** How long the sidebar and the ribbon take to open or close. */
export const PANEL_MOTION_MS = 380;
const PANEL_EASING = "cubic-bezier(0.85, 0, 0.15, 1)";

/** The left edge of the active editor's text, which must glide rather than jump. */
function activeContent(): HTMLElement | null {
  return document.querySelector<HTMLElement>(
    ".qy-editor-scroll[data-active] .cm-content",
  );
}

/** `flag` as shown: follows the store at once, with `moving` set while it animates. */
function useMovingFlag(flag: boolean, glideContent: boolean) {
  const [shown, setShown] = useState(flag);
  const [moving, setMoving] = useState(false);
  const fromLeft = useRef<number | null>(null);

  // The page still shows the old state here: measure it, then show the new one.
  useLayoutEffect(() => {
    if (flag === shown) return;
    const animate = !motionReduced();
    fromLeft.current =
      animate && glideContent
        ? (activeContent()?.getBoundingClientRect().left ?? null)
        : null;
    setShown(flag);
    setMoving(animate);
  }, [flag]);

  useLayoutEffect(() => {
    if (!moving) return;
    const from = fromLeft.current;
    fromLeft.current = null;
    const content = activeContent();
    if (from !== null && content) {
      const shift = from - content.getBoundingClientRect().left;
      if (shift !== 0)
        content.animate(
          [{ transform: `translateX(${shift}px)` }, { transform: "none" }],
          { duration: PANEL_MOTION_MS, easing: PANEL_EASING },
        );
    }
    const done = setTimeout(() => setMoving(false), PANEL_MOTION_MS);
    return () => clearTimeout(done);
  }, [moving, shown]);

  return { shown, moving };
}

/** Whether the active tab has a sidebar at all (not code, canvases or the PDF builder). */
function useNoSidebar(): boolean {
  return useDocumentStore((state) => {
    const format = state.activeTab()?.format;
    return format === "code" || format === "canvas" || format === "pdfbuild";
  });
}

/** True for the two frames after `value` changes, so the sidebar jumps instead of sliding. */
function useInstantAfterChange(value: boolean): boolean {
  const [instant, setInstant] = useState(false);
  const previous = useRef(value);
  useLayoutEffect(() => {
    if (previous.current === value) return;
    previous.current = value;
    setInstant(true);
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setInstant(false));
    });
    return () => cancelAnimationFrame(frame);
  }, [value]);
  return instant;
}

export interface AppLayout {
  readonly className: string;
  /** Whether the sidebar is open and has a place. */
  readonly sidebarShown: boolean;
}

export function useAppLayout(): AppLayout {
  const ui = useDocumentStore((state) => state.ui);
  const noSidebar = useNoSidebar();
  const instant = useInstantAfterChange(noSidebar);
  const sidebar = useMovingFlag(ui.sidebarOpen, !noSidebar);
  const ribbon = useMovingFlag(ui.ribbonCollapsed, false);
  const classes = [
    "qy-app",
    sidebar.shown ? "outline-open" : "outline-closed",
    ribbon.shown ? "ribbon-collapsed" : "ribbon-expanded",
    ui.focusMode && "focus-mode",
    ui.typewriterMode && "typewriter",
    ui.settingsOpen && "settings-open",
    noSidebar && "no-sidebar",
    instant && "sidebar-instant",
    sidebar.moving && "outline-moving",
    ribbon.moving && "ribbon-moving",
  ];
  return {
    className: classes.filter(Boolean).join(" "),
    sidebarShown: sidebar.shown && !noSidebar,
  };
}
