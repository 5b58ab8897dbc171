/**
 * Keeps the webview's own zoom at 1. The webview zooms on Ctrl+wheel and
 * Ctrl+plus/minus/0 by itself; the document UI has its own zoom setting, and
 * the two must never stack.
 */
import { useEffect } from "react";
import { setWebviewZoom } from "./host/bridge";

const ZOOM_KEYS = new Set(["=", "+", "-", "_", "0"]);

function pinZoom() {
  setWebviewZoom(1).catch((reason: unknown) =>
    console.error("Failed to reset webview zoom", reason),
  );
}

export function useWebviewZoomPin(): void {
  useEffect(() => {
    pinZoom();
    // Bubble phase: a handler that zooms the document cancels the wheel first.
    const onWheel = (event: WheelEvent) => {
      if (event.ctrlKey && !event.defaultPrevented) pinZoom();
    };
    let pending: ReturnType<typeof setTimeout> | undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.ctrlKey || !ZOOM_KEYS.has(event.key)) return;
      // The webview applies its zoom after the key event; undo it on the next tick.
      clearTimeout(pending);
      pending = setTimeout(pinZoom, 0);
    };
    window.addEventListener("wheel", onWheel);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("resize", pinZoom);
    return () => {
      clearTimeout(pending);
      window.removeEventListener("wheel", onWheel);
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("resize", pinZoom);
    };
  }, []);
}
