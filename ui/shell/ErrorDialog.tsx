/**
 * Failures the user must hear about, shown in the page's own dialog with the
 * host's text as it is (for example a file named at launch that cannot be
 * opened). One at a time: later ones wait behind the one shown.
 */
import { create } from "zustand";
import { Dialog } from "../controls/Dialog";

interface ErrorMessage {
  readonly id: number;
  readonly title: string;
  readonly text: string;
}

interface ErrorQueue {
  readonly waiting: readonly ErrorMessage[];
  readonly next: number;
}

const useErrors = create<ErrorQueue>()(() => ({ waiting: [], next: 0 }));

export function showError(title: string, text: string): void {
  useErrors.setState((state) => ({
    waiting: [...state.waiting, { id: state.next, title, text }],
    next: state.next + 1,
  }));
}

function dismiss() {
  useErrors.setState((state) => ({ waiting: state.waiting.slice(1) }));
}

export function ErrorDialog() {
  const shown = useErrors((state) => state.waiting[0]);
  if (!shown) return null;
  return (
    <Dialog
      // Each message is a dialog of its own, focused and announced afresh.
      key={shown.id}
      title={shown.title}
      onClose={dismiss}
      actions={
        <button
          type="button"
          className="qy-btn qy-btn-primary"
          data-default=""
          onClick={dismiss}
        >
          OK
        </button>
      }
    >
      <p>{shown.text}</p>
    </Dialog>
  );
}
