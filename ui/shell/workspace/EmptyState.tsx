/** What the document area shows when no document is open. */
import { useDocumentStore } from "../store";

export function EmptyState() {
  const store = useDocumentStore.getState;
  return (
    <div className="qy-empty-state">
      <p className="qy-empty-title">No document open</p>
      <div className="qy-empty-actions">
        <button
          type="button"
          className="qy-empty-btn"
          onClick={() => store().newTab()}
        >
          New document
        </button>
        <button
          type="button"
          className="qy-empty-btn"
          onClick={() =>
            store()
              .openDialog()
              .catch((error: unknown) => console.error("Failed to open", error))
          }
        >
          Open…
        </button>
      </div>
    </div>
  );
}
