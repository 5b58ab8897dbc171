/**
 * The format at the active editor's caret, for the ribbon's pressed states.
 * Read after each selection change, key or click: one syntax-tree walk from
 * the caret, never a pass over the document.
 */
import { useEffect, useState } from "react";
import { activeEditor } from "../../editor/activeEditor";
import { formatAt, type FormatState } from "../../editor/formatState";

const NONE: FormatState = {
  bold: false,
  italic: false,
  strike: false,
  code: false,
  heading: 0,
};

function same(a: FormatState, b: FormatState): boolean {
  return (
    a.bold === b.bold &&
    a.italic === b.italic &&
    a.strike === b.strike &&
    a.code === b.code &&
    a.heading === b.heading
  );
}

export function useCaretFormat(tabId: string | null): FormatState {
  const [format, setFormat] = useState(NONE);
  useEffect(() => {
    let frame = 0;
    const read = () => {
      cancelAnimationFrame(frame);
      // The editor takes in the DOM selection first; read its state after.
      frame = requestAnimationFrame(() => {
        const view = activeEditor();
        const next = view ? formatAt(view.state) : NONE;
        setFormat((current) => (same(current, next) ? current : next));
      });
    };
    read();
    document.addEventListener("selectionchange", read);
    window.addEventListener("keyup", read);
    window.addEventListener("mouseup", read);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("selectionchange", read);
      window.removeEventListener("keyup", read);
      window.removeEventListener("mouseup", read);
    };
  }, [tabId]);
  return format;
}
