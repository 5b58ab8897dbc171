/**
 * "Go to line": opened by the window event `qy:goto-line` for the active
 * editor; takes `line` or `line:column` and puts the caret there, centred.
 */
import { EditorView } from "@codemirror/view";
import { useEffect, useId, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { Dialog } from "../controls/Dialog";
import { TextField } from "../controls/TextField";
import { activeEditor } from "./activeEditor";
import {
  LINE_TARGET_ERROR,
  lineTargetPosition,
  parseLineTarget,
} from "./lineTarget";

export const GOTO_LINE_EVENT = "qy:goto-line";

function GoToLineForm({
  view,
  onClose,
}: {
  view: EditorView;
  onClose: () => void;
}) {
  const [value, setValue] = useState("");
  const [invalid, setInvalid] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const errorId = useId();

  const go = () => {
    const target = parseLineTarget(value);
    if (!target) {
      setInvalid(true);
      input.current?.focus();
      return;
    }
    // The tab may have closed meanwhile; its editor is then gone.
    if (view.dom.isConnected) {
      const position = lineTargetPosition(view.state.doc, target);
      view.dispatch({
        selection: { anchor: position },
        effects: EditorView.scrollIntoView(position, { y: "center" }),
        userEvent: "select",
      });
    }
    onClose();
  };

  return (
    <Dialog
      title="Go to line"
      className="qy-goto-line"
      onClose={onClose}
      onSubmit={go}
      initialFocus={() => input.current?.focus()}
      actions={
        <>
          <button type="submit" className="qy-btn qy-btn-primary" data-default>
            Go
          </button>
          <button type="button" className="qy-btn" onClick={onClose}>
            Cancel
          </button>
        </>
      }
    >
      <TextField
        label={`Line number (1 to ${view.state.doc.lines})`}
        inputRef={input}
        value={value}
        inputMode="numeric"
        autoComplete="off"
        spellCheck={false}
        aria-invalid={invalid}
        aria-describedby={invalid ? errorId : undefined}
        onChange={(event) => {
          setValue(event.target.value);
          setInvalid(false);
        }}
      />
      {invalid && (
        <p id={errorId} className="qy-dialog-error" role="alert">
          {LINE_TARGET_ERROR}
        </p>
      )}
    </Dialog>
  );
}

export function GoToLineDialog() {
  const [view, setView] = useState<EditorView | null>(null);

  useEffect(() => {
    const open = () => {
      const target = activeEditor();
      if (!target) return;
      // Focus goes back to what had it when the dialog closes: the editor.
      target.focus();
      // Open now: the keys typed next belong in the dialog, not the editor.
      flushSync(() => setView(target));
    };
    window.addEventListener(GOTO_LINE_EVENT, open);
    return () => window.removeEventListener(GOTO_LINE_EVENT, open);
  }, []);

  if (!view) return null;
  return <GoToLineForm view={view} onClose={() => setView(null)} />;
}
