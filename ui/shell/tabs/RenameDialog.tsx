/**
 * "Rename file": a new name for a tab's file. The part before the last dot
 * starts selected; a failed rename (a name already taken on disk among
 * them) shows its reason under the field and keeps the dialog open.
 */
import { useRef, useState } from "react";
import { Dialog } from "../../controls/Dialog";
import { messageText } from "../../controls/messages";
import { useDocumentStore } from "../store";

/** The selection the field starts with: the name without its extension. */
export function stemEnd(name: string): number {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? dot : name.length;
}

export function RenameDialog({
  tabId,
  onClose,
}: {
  readonly tabId: string;
  readonly onClose: () => void;
}) {
  const title = useDocumentStore(
    (state) => state.tabs.find((tab) => tab.id === tabId)?.title ?? "",
  );
  const [name, setName] = useState(title);
  const [error, setError] = useState<string | null>(null);
  const [renaming, setRenaming] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  const close = () => {
    if (!renaming) onClose();
  };
  const rename = async () => {
    if (renaming) return;
    setRenaming(true);
    setError(null);
    try {
      await useDocumentStore.getState().renameTab(tabId, name.trim());
      onClose();
    } catch (failure) {
      setError(messageText(failure));
      setRenaming(false);
    }
  };

  return (
    <Dialog
      title="Rename file"
      className="qy-rename"
      onClose={close}
      onSubmit={() => void rename()}
      initialFocus={() => {
        input.current?.focus();
        input.current?.setSelectionRange(0, stemEnd(title));
      }}
      actions={
        <>
          <button
            type="submit"
            className="qy-btn qy-btn-primary"
            data-default=""
            disabled={renaming}
          >
            Rename
          </button>
          <button
            type="button"
            className="qy-btn"
            disabled={renaming}
            onClick={close}
          >
            Cancel
          </button>
        </>
      }
    >
      <div className="qy-text-group">
        <label className="qy-text-label" htmlFor="qy-rename-name">
          File name
        </label>
        <div className="qy-text">
          <input
            id="qy-rename-name"
            ref={input}
            className="qy-text-input"
            type="text"
            value={name}
            readOnly={renaming}
            spellCheck={false}
            onChange={(event) => setName(event.target.value)}
          />
        </div>
      </div>
      {error !== null && (
        <p id="qy-rename-error" className="qy-dialog-error" role="alert">
          {error}
        </p>
      )}
    </Dialog>
  );
}
