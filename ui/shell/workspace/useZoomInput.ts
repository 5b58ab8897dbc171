/**
 * The zoom keys and Ctrl+wheel over the window while a text editor is
 * active; the page itself is never zoomed by the webview.
 */
import { useEffect } from "react";
import { onBeforeClose } from "../documents/beforeClose";
import { useDocumentStore } from "../store";
import { flushZoom, followZoomSetting, zoomBy } from "./zoom";
import { keyZoomDelta, wheelZoomStep } from "./zoomInput";

function textTabActive(): boolean {
  const format = useDocumentStore.getState().activeTab()?.format;
  return format === "md" || format === "txt" || format === "code";
}

export function useZoomInput(): void {
  useEffect(() => {
    const stopFollowing = followZoomSetting();
    const stopClose = onBeforeClose((tabId) => {
      if (tabId === null) flushZoom();
    });
    let carried = 0;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey || !textTabActive()) return;
      event.preventDefault();
      const step = wheelZoomStep(event, carried);
      carried = step.carried;
      if (step.delta !== 0) zoomBy(step.delta);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !textTabActive()) return;
      const delta = keyZoomDelta(event);
      if (delta === null) return;
      event.preventDefault();
      zoomBy(delta);
    };
    // Capture: the wheel must be taken before anything scrolls with it.
    window.addEventListener("wheel", onWheel, {
      capture: true,
      passive: false,
    });
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("wheel", onWheel, { capture: true });
      window.removeEventListener("keydown", onKeyDown);
      stopClose();
      stopFollowing();
    };
  }, []);
}
