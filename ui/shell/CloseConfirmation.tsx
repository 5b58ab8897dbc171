/**
 * "Save changes?": asked before a tab with unsaved changes closes. Keys 1, 2
 * and 3 press the buttons; Escape and a press outside cancel.
 */
import { useState } from "react";
import { Dialog } from "../controls/Dialog";
import { isDirty } from "./documents/tabRecord";
import { useDocumentStore } from "./store";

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

  const choose = (choice: Choice) => {
    if (!tab) return;
    if (choice === "cancel") return useDocumentStore.getState().cancelClose();
    if (choice === "discard") return closeWithoutSaving(tab.id);
    if (saving) return;
    setSaving(true);
    void saveThenClose(tab.id).finally(() => setSaving(false));
  };
  // The number keys press the buttons; Escape, Enter and a press outside are the frame's.
  const onKey = (event: KeyboardEvent) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    const button = BUTTONS.find((entry) => entry.key === event.key);
    if (button) choose(button.choice);
    return button !== undefined;
  };

  if (!tab) return null;
  return (
    <Dialog
      title="Save changes?"
      onClose={() => choose("cancel")}
      onKey={onKey}
      actions={BUTTONS.map(({ choice, key, label }) => (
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
    >
      <p>Do you want to save the changes to {tab.title}?</p>
    </Dialog>
  );
}
