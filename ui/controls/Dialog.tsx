/**
 * The frame of every in-page dialog: a backdrop that closes it when pressed,
 * a title, the content and the action buttons. Focus stays inside while it is
 * open and returns to where it was when it closes; its keys never reach the
 * rest of the page.
 */
import {
  useCallback,
  useId,
  useLayoutEffect,
  useRef,
  type FormEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import "../styles/dialog.css";

export interface DialogProps {
  readonly title: string;
  readonly children?: ReactNode;
  /** The buttons; the default one carries `data-default`. */
  readonly actions: ReactNode;
  readonly onClose: () => void;
  /** Focuses the control to start on; the default button otherwise. */
  readonly initialFocus?: () => void;
  /** Makes the dialog a form that calls this when submitted. */
  readonly onSubmit?: () => void;
  readonly className?: string;
  /** The dialog's own keys, seen before the frame's; true when handled. */
  readonly onKey?: (event: KeyboardEvent) => boolean;
}

const TABBABLE =
  "button:not(:disabled), input:not(:disabled), textarea:not(:disabled), select:not(:disabled), [tabindex='0']";

function cycleFocus(dialog: HTMLElement, backwards: boolean) {
  const stops = [...dialog.querySelectorAll<HTMLElement>(TABBABLE)];
  if (stops.length === 0) return;
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const next =
    at < 0
      ? backwards
        ? stops.length - 1
        : 0
      : (at + (backwards ? -1 : 1) + stops.length) % stops.length;
  stops[next]?.focus();
}

export function Dialog(props: DialogProps) {
  const { title, children, actions, onSubmit, className } = props;
  const dialog = useRef<HTMLElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const titleId = useId();
  const holdFrame = useCallback((node: HTMLElement | null) => {
    dialog.current = node;
  }, []);

  // Set up before paint, so no key pressed right after opening misses the dialog.
  useLayoutEffect(() => {
    const element = dialog.current;
    if (!element) return;
    const previous = document.activeElement as HTMLElement | null;
    const focusStart = () => {
      const { initialFocus } = latest.current;
      if (initialFocus) initialFocus();
      else element.querySelector<HTMLElement>("[data-default]")?.focus();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!element.contains(event.target as Node)) focusStart();
    };
    const onKey = (event: KeyboardEvent) => {
      event.stopPropagation();
      if (latest.current.onKey?.(event)) {
        event.preventDefault();
      } else if (event.key === "Escape") {
        event.preventDefault();
        latest.current.onClose();
      } else if (
        event.key === "Enter" &&
        !event.isComposing &&
        !(event.target instanceof HTMLButtonElement)
      ) {
        event.preventDefault();
        element.querySelector<HTMLElement>("[data-default]")?.click();
      } else if (event.key === "Tab") {
        event.preventDefault();
        cycleFocus(element, event.shiftKey);
      }
    };
    focusStart();
    document.addEventListener("focusin", onFocusIn);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("focusin", onFocusIn);
      window.removeEventListener("keydown", onKey, true);
      if (previous?.isConnected) previous.focus();
    };
  }, []);

  const onBackdrop = (event: MouseEvent) => {
    if (event.target === event.currentTarget) latest.current.onClose();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    latest.current.onSubmit?.();
  };
  const Frame = onSubmit ? "form" : "div";
  return createPortal(
    <div className="qy-dialog-backdrop" onMouseDown={onBackdrop}>
      <Frame
        className={className ? `qy-dialog ${className}` : "qy-dialog"}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        ref={holdFrame}
        onSubmit={onSubmit ? submit : undefined}
      >
        <div className="qy-dialog-body">
          <h2 id={titleId}>{title}</h2>
          {children}
        </div>
        <div className="qy-dialog-actions">{actions}</div>
      </Frame>
    </div>,
    document.body,
  );
}
