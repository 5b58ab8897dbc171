/**
 * "Set Shortcut Key": the next key combination pressed becomes the candidate.
 * A candidate another command already uses, or one made of modifiers alone,
 * cannot be saved.
 */
import { useEffect, useRef, useState } from "react";
import { Dialog } from "../../controls/Dialog";
import {
  currentKey,
  hasMainKey,
  keyText,
  sameKey,
  setCustomKey,
  type ShortcutCommand,
} from "../shortcutKeys";
import { KeyCaps } from "./ShortcutsPage";

export function SetShortcutDialog({
  command,
  commands,
  onClose,
}: {
  readonly command: ShortcutCommand;
  readonly commands: readonly ShortcutCommand[];
  readonly onClose: () => void;
}) {
  const [candidate, setCandidate] = useState(() =>
    currentKey(command.id, command.defaultKey),
  );
  const [held, setHeld] = useState("");
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onUp = (event: KeyboardEvent) => {
      if (event.key !== "Tab") setHeld("");
    };
    window.addEventListener("keyup", onUp, true);
    return () => window.removeEventListener("keyup", onUp, true);
  }, []);

  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Tab" || event.key === "Escape") return false;
    if (
      (event.key === "Enter" || event.key === " ") &&
      event.target instanceof HTMLButtonElement
    )
      return false;
    const text = keyText(event);
    if (text !== "") {
      setCandidate(text);
      setHeld(text);
    }
    return true;
  };

  const occupant = commands.find(
    (other) =>
      other.id !== command.id &&
      sameKey(currentKey(other.id, other.defaultKey), candidate),
  );
  const store = (key: string | null) => {
    setCustomKey(command.id, key);
    onClose();
  };
  return (
    <Dialog
      title="Set Shortcut Key"
      className="qy-shortcut-dialog"
      onClose={onClose}
      onKey={onKey}
      initialFocus={() => box.current?.focus()}
      actions={
        <>
          <button
            type="button"
            className="qy-btn qy-btn-primary"
            data-default=""
            disabled={!hasMainKey(candidate) || occupant !== undefined}
            onClick={() => store(candidate)}
          >
            Save
          </button>
          <button type="button" className="qy-btn" onClick={() => store(null)}>
            Clear
          </button>
          <button type="button" className="qy-btn" onClick={onClose}>
            Cancel
          </button>
        </>
      }
    >
      <p>Please press the key combination</p>
      <div
        ref={box}
        className="qy-key-capture"
        tabIndex={0}
        aria-label="Press a shortcut key"
        aria-live="polite"
      >
        <KeyCaps keyText={held || candidate} />
      </div>
      {occupant && (
        <p className="qy-dialog-error" role="alert">
          Shortcut key is occupied: {occupant.path}
        </p>
      )}
    </Dialog>
  );
}
