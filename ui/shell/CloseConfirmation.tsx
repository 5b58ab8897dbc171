/**
 * "Save changes?": asked before a tab with unsaved changes closes. Keys 1, 2
 * and 3 press the buttons; Escape and a press outside cancel.
 */
import { useEffect, useId, useRef, useState, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import { isDirty } from "./documents/tabRecord";
import { useDocumentStore } from "./store";
import "../styles/dialog.css";

type Choice = "save" | "discard" | "cancel";

const BUTTONS: readonly { choice: Choice; key: string; label: string }[] = [
  { choice: "save", key: "1", label: "Save" },
  { choice: "discard", key: "2", label: "Don't Save" },
  { choice: "cancel", key: "3", label: "Cancel" },
];

async function saveThenClose(id: string) {
  const store = useDocumentStore.getState();
  try {
    await store.saveTab(id);
    const tab = useDocumentStore.getState().tabs.find((open) => open.id === id);
    // A cancelled Save As leaves the tab dirty, and so open.
    if (tab && !isDirty(tab)) store.closeTab(id, true);
    else store.cancelClose();
  } catch (error) {
    console.error("Save before close failed", error);
    store.cancelClose();
  }
}

function closeWithoutSaving(id: string) {
  const store = useDocumentStore.getState();
  try {
    store.closeTab(id, true);
  } catch (error) {
    console.error("Close failed", error);
    store.cancelClose();
  }
}

export function CloseConfirmation() {
  const tab = useDocumentStore((state) =>
    state.tabs.find((open) => open.id === state.confirmCloseId),
  );
  const [saving, setSaving] = useState(false);
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();

  const choose = (choice: Choice) => {
    if (!tab) return;
    if (choice === "cancel") return useDocumentStore.getState().cancelClose();
    if (choice === "discard") return closeWithoutSaving(tab.id);
    if (saving) return;
    setSaving(true);
    void saveThenClose(tab.id).finally(() => setSaving(false));
  };
  const chooseRef = useRef(choose);
  chooseRef.current = choose;

  const open = tab !== undefined;
  useEffect(() => {
    if (!open) return;
    const previous = document.activeElement as HTMLElement | null;
    dialog.current?.querySelector<HTMLElement>("[data-default]")?.focus();
    const onKey = (event: KeyboardEvent) => {
      // Keys while the dialog is open never reach the rest of the page.
      event.stopPropagation();
      const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
      const button = BUTTONS.find((entry) => entry.key === event.key);
      if (button && plain) {
        event.preventDefault();
        chooseRef.current(button.choice);
      } else if (event.key === "Escape") {
        event.preventDefault();
        chooseRef.current("cancel");
      } else if (
        event.key === "Enter" &&
        !(event.target instanceof HTMLButtonElement)
      ) {
        event.preventDefault();
        chooseRef.current("save");
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      if (previous?.isConnected) previous.focus();
    };
  }, [open]);

  if (!tab) return null;
  const onBackdrop = (event: MouseEvent) => {
    if (event.target === event.currentTarget) choose("cancel");
  };
  return createPortal(
    <div className="qy-dialog-backdrop" onMouseDown={onBackdrop}>
      <div
        className="qy-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        ref={dialog}
      >
        <div className="qy-dialog-body">
          <h2 id={titleId}>Save changes?</h2>
          <p>Do you want to save the changes to {tab.title}?</p>
        </div>
        <div className="qy-dialog-actions">
          {BUTTONS.map(({ choice, key, label }) => (
            <button
              key={choice}
              type="button"
              className={choice === "save" ? "qy-btn qy-btn-primary" : "qy-btn"}
              data-default={choice === "save" ? "" : undefined}
              disabled={choice === "save" && saving}
              onClick={() => choose(choice)}
            >
              <kbd className="qy-keycap">{key}</kbd>
              {label}
            </button>
          ))}
        </div>
      </div>
    </div>,
    document.body,
  );
}
