/**
 * Keys of the active canvas: undo and redo, Delete for the selection,
 * Escape, and the zoom keys. Taken in the capture phase so the document
 * keys (Ctrl+0 is a heading there) never see them; ignored while typing.
 */
import { useEffect, useRef } from "react";
import type { AreaSize } from "../ink/canvasView";
import { itemsAt } from "../ink/model";
import { useDocumentStore } from "../shell/store";
import type { InkGestures } from "./inkGestures";
import { useInkTools } from "./toolState";
import type { ViewControl } from "./useCanvasView";

function typing(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    (target instanceof HTMLElement && target.isContentEditable)
  );
}

/** Deletes the tab's selected items as one step. */
export function deleteSelection(tabId: string): boolean {
  const tools = useInkTools.getState();
  if (tools.selectionTab !== tabId || !tools.selection.length) return false;
  const store = useDocumentStore.getState();
  const tab = store.tabs.find((entry) => entry.id === tabId);
  const items = itemsAt(tab?.ink);
  const del = tools.selection.flatMap((id) => items.get(id) ?? []);
  tools.select(tabId, []);
  if (!del.length) return false;
  return store.inkCommit(tabId, {
    kind: "delete",
    label: del.length > 1 ? `Delete ${del.length} items` : "Delete",
    add: [],
    del,
  });
}

export function useCanvasKeys(
  active: boolean,
  tabId: string,
  gestures: InkGestures,
  control: ViewControl,
  size: AreaSize,
): void {
  const live = useRef({ control, size });
  live.current = { control, size };
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || typing(event.target)) return;
      if (document.querySelector('[role="dialog"], [role="alertdialog"]'))
        return;
      const ctrl = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      const store = useDocumentStore.getState();
      const { control: view, size: area } = live.current;
      const zoom = (s: number) =>
        view.view && view.zoomTo(s, area.w / 2, area.h / 2);
      let handled = true;
      if (ctrl && key === "z" && !event.shiftKey) store.inkUndo(tabId);
      else if (ctrl && (key === "y" || (key === "z" && event.shiftKey)))
        store.inkRedo(tabId);
      else if (ctrl && (key === "=" || key === "+"))
        zoom((view.view?.s ?? 1) * 1.2);
      else if (ctrl && (key === "-" || key === "_"))
        zoom((view.view?.s ?? 1) / 1.2);
      else if (ctrl && key === "0") zoom(1);
      else if (!ctrl && (key === "delete" || key === "backspace"))
        handled = deleteSelection(tabId);
      else if (!ctrl && key === "escape") {
        if (gestures.clickClick) gestures.cancel();
        else if (useInkTools.getState().selection.length)
          useInkTools.getState().select(tabId, []);
        else handled = false;
      } else handled = false;
      if (!handled) return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [active, tabId, gestures]);
}
