/**
 * Messages and questions for the user, from anywhere in the UI: a call
 * queues one and returns a promise of the answer, and the one message layer
 * of the window shows them one at a time, later ones waiting behind the one
 * shown. Texts from the host are shown as they came.
 */
import { create } from "zustand";
import { Dialog } from "./Dialog";
import "../styles/messages.css";

export type MessageKind = "info" | "warning" | "error";

export interface Message {
  readonly id: number;
  readonly title: string;
  readonly text: string;
  readonly kind: MessageKind;
  readonly okLabel: string;
  /** Only a question has a second button. */
  readonly cancelLabel: string | null;
}

interface Waiting extends Message {
  readonly answer: (ok: boolean) => void;
}

interface MessageQueue {
  readonly waiting: readonly Waiting[];
  readonly next: number;
}

/** The queue; the first entry is the one on screen. */
export const useMessages = create<MessageQueue>()(() => ({
  waiting: [],
  next: 0,
}));

/** The text of a failure: an error's message, or the host's error string. */
export function messageText(value: unknown): string {
  return value instanceof Error ? value.message : String(value);
}

function enqueue(message: Omit<Message, "id">): Promise<boolean> {
  return new Promise((answer) => {
    useMessages.setState((state) => ({
      waiting: [...state.waiting, { ...message, id: state.next, answer }],
      next: state.next + 1,
    }));
  });
}

/** Answers the message on screen (true for its OK button) and shows the next. */
export function settleMessage(ok: boolean): void {
  const [shown, ...rest] = useMessages.getState().waiting;
  if (!shown) return;
  useMessages.setState({ waiting: rest });
  shown.answer(ok);
}

/** Shows a message with an OK button; resolves once it is dismissed. */
export async function showMessage(
  title: string,
  message: unknown,
  kind: MessageKind = "info",
): Promise<void> {
  await enqueue({
    title,
    text: messageText(message),
    kind,
    okLabel: "OK",
    cancelLabel: null,
  });
}

/** Shows a failure the user must know about, with its text as it is. */
export function showError(title: string, error: unknown): Promise<void> {
  return showMessage(title, error, "error");
}

export interface ConfirmOptions {
  readonly title: string;
  readonly message: string;
  readonly kind?: MessageKind;
  readonly okLabel?: string;
  readonly cancelLabel?: string;
}

/** Asks a question; true when the user presses the OK button, false for Cancel, Escape or a press outside. */
export function askConfirm({
  title,
  message,
  kind = "info",
  okLabel = "Ok",
  cancelLabel = "Cancel",
}: ConfirmOptions): Promise<boolean> {
  return enqueue({ title, text: message, kind, okLabel, cancelLabel });
}

/** Shows the first waiting message; mounted once in the application root. */
export function MessageLayer() {
  const shown = useMessages((state) => state.waiting[0]);
  if (!shown) return null;
  const { id, title, text, kind, okLabel, cancelLabel } = shown;
  return (
    <Dialog
      // Each message is a dialog of its own, focused and announced afresh.
      key={id}
      title={title}
      className={`qy-message qy-message-${kind}`}
      onClose={() => settleMessage(false)}
      actions={
        <>
          <button
            type="button"
            className="qy-btn qy-btn-primary"
            data-default=""
            onClick={() => settleMessage(true)}
          >
            {okLabel}
          </button>
          {cancelLabel !== null && (
            <button
              type="button"
              className="qy-btn"
              onClick={() => settleMessage(false)}
            >
              {cancelLabel}
            </button>
          )}
        </>
      }
    >
      <p>{text}</p>
    </Dialog>
  );
}
