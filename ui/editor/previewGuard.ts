/**
 * Keeps a fault of the live preview inside its editor. Faults while the
 * decorations are built are caught by the builder; this guard covers the
 * view applying them (drawing widgets, checking replacements): the preview
 * of that view is switched off and the transactions are applied again to
 * the plain text, so no keystroke is lost.
 */
import {
  ChangeSet,
  Compartment,
  Transaction,
  type Extension,
} from "@codemirror/state";
import type { EditorView } from "@codemirror/view";

const previewSwitch = new Compartment();

/** The preview extensions, in a compartment the guard can empty. */
export function switchablePreview(preview: Extension): Extension {
  return previewSwitch.of(preview);
}

function userEventOf(transactions: readonly Transaction[]): string | undefined {
  for (let i = transactions.length - 1; i >= 0; i -= 1) {
    const event = transactions[i]!.annotation(Transaction.userEvent);
    if (event !== undefined) return event;
  }
  return undefined;
}

/** A `dispatchTransactions` for editor views that survives a failing preview. */
export function guardedDispatch(
  transactions: readonly Transaction[],
  view: EditorView,
): void {
  const start = view.state;
  // Transactions that do not follow the view's state are a caller's fault: no recovery.
  if (transactions[0]?.startState !== start) return view.update(transactions);
  try {
    view.update(transactions);
    return;
  } catch (error) {
    const preview = previewSwitch.get(start);
    // Nothing to switch off: the fault is not the preview's.
    if (!preview || (Array.isArray(preview) && preview.length === 0))
      throw error;
    console.error(
      "livePreview: applying decorations failed, rendering plain",
      error,
    );
    const end = transactions[transactions.length - 1]?.state ?? start;
    const changes = transactions.reduce(
      (all, tr) => all.compose(tr.changes),
      ChangeSet.empty(start.doc.length),
    );
    view.setState(
      start.update({ effects: previewSwitch.reconfigure([]) }).state,
    );
    if (changes.empty && end.selection.eq(start.selection)) return;
    const userEvent = userEventOf(transactions);
    view.dispatch({
      changes,
      selection: end.selection,
      scrollIntoView: transactions.some((tr) => tr.scrollIntoView),
      ...(userEvent !== undefined && { userEvent }),
    });
  }
}
