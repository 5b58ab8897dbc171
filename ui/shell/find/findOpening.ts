/**
 * Opening and closing the find bar. The opener shows the bar, then tells it
 * with the window event `qy:find` whether the replace row is wanted; a bar
 * that is only now mounting reads the same request when it starts.
 */
import { focusActiveEditor } from "../../editor/activeEditor";
import { useDocumentStore } from "../store";

export const FIND_EVENT = "qy:find";

export interface FindRequest {
  readonly replace: boolean;
}

let lastRequest: FindRequest = { replace: false };

export function lastFindRequest(): FindRequest {
  return lastRequest;
}

export function openFind(replace: boolean): void {
  lastRequest = { replace };
  useDocumentStore.getState().setUI("findOpen", true);
  setTimeout(() =>
    window.dispatchEvent(
      new CustomEvent<FindRequest>(FIND_EVENT, { detail: lastRequest }),
    ),
  );
}

export function closeFind(): void {
  useDocumentStore.getState().setUI("findOpen", false);
  focusActiveEditor();
}

/** Escape anywhere closes an open find bar; false leaves the key to others. */
export function closeFindOnEscape(): boolean {
  if (!useDocumentStore.getState().ui.findOpen) return false;
  closeFind();
  return true;
}
