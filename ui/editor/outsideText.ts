/** Keeps an editor's document in step with its tab's text when the text is replaced from outside (a reload). */
import type { EditorView } from "@codemirror/view";
import { useEffect, type RefObject } from "react";
import { dropText } from "../shell/documents/pendingTexts";

/**
 * `emitted` holds the last text the editor itself reported; any other text
 * replaces the editor's document, and the editor's pending text is dropped.
 */
export function useOutsideText(
  viewRef: RefObject<EditorView | null>,
  emitted: RefObject<string>,
  tabId: string,
  content: string,
): void {
  useEffect(() => {
    const view = viewRef.current;
    if (!view || content === emitted.current) return;
    dropText(tabId);
    emitted.current = content;
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: content },
    });
  }, [content]);
}
