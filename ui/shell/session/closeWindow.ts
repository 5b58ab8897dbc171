/**
 * A window's close request, taken over from the host. The main window keeps
 * dirty tabs in its session, so it writes that one last time and closes
 * without asking; another window asks "Save changes?" about each of its
 * dirty tabs (and stays open on Cancel); a main window without a session
 * warns once, and one whose final write fails stays open rather than drop
 * them.
 */
import { askConfirm, messageText, showError } from "../../controls/messages";
import { destroyWindow, isMainWindow } from "../host/bridge";
import { runBeforeClose } from "../documents/beforeClose";
import { isDirty, type TabRecord } from "../documents/tabRecord";
import type { SessionWriter } from "./sessionWriter";

export interface ClosingState {
  readonly tabs: readonly TabRecord[];
  readonly settings: { readonly restoreSession: boolean };
}

export interface CloseDeps {
  getState(): ClosingState;
  /** The main window's session writer; null elsewhere. */
  writer: SessionWriter | null;
  /**
   * Asks about each unsaved tab ("Save changes?"); false when the user
   * cancelled. Windows that keep no session use it instead of one warning.
   */
  settleUnsaved?: () => Promise<boolean>;
}

function unsavedCount(state: ClosingState): number {
  return state.tabs.filter(isDirty).length;
}

function closeAnyway(count: number): Promise<boolean> {
  return askConfirm({
    title: "Close window?",
    message:
      count === 1
        ? "One document has unsaved changes that will be lost."
        : `${count} documents have unsaved changes that will be lost.`,
    kind: "warning",
    okLabel: "Close Without Saving",
    cancelLabel: "Cancel",
  });
}

/** Creates the close handler; overlapping requests are handled once. */
export function createCloseHandler(deps: CloseDeps): () => Promise<void> {
  let closing = false;
  return async () => {
    if (closing) return;
    closing = true;
    try {
      const state = deps.getState();
      const keepsTabs =
        isMainWindow && deps.writer !== null && state.settings.restoreSession;
      const unsaved = unsavedCount(state);
      if (!keepsTabs && unsaved > 0) {
        const settled = deps.settleUnsaved
          ? await deps.settleUnsaved()
          : await closeAnyway(unsaved);
        if (!settled) return;
      }
      runBeforeClose(null);
      if (deps.writer) {
        try {
          await deps.writer.flush();
        } catch (error) {
          if (keepsTabs && unsavedCount(deps.getState()) > 0) {
            void showError(
              "Could not save session",
              `Unsaved changes could not be kept for the next start, so the window stays open. ${messageText(error)}`,
            );
            return;
          }
          console.error("Failed to save session", error);
        }
      }
      await destroyWindow();
    } catch (error) {
      console.error("Failed to close window", error);
    } finally {
      closing = false;
    }
  };
}
