/**
 * The frame of every in-page dialog: a backdrop that closes it when pressed,
 * a title, the content and the action buttons. Focus stays inside while it is
 * open and returns to where it was when it closes; its keys never reach the
 * rest of the page. Dialogs may open over one another (an error over the
 * dialog whose action failed): only the topmost one holds focus and keys.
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

/**
 * Pop-ups that a control inside a dialog opens in the document body (the
 * list of a select) carry this attribute: focus and keys there still belong
 * to the dialog.
 */
export const KEEP_OPEN_ATTRIBUTE = "data-qy-keep-open";

const TABBABLE =
  "button:not(:disabled), input:not(:disabled), textarea:not(:disabled), select:not(:disabled), [tabindex='0']";

interface OpenFrame {
  readonly element: HTMLElement;
  focusStart(): void;
  /** Applies the frame's key rules to a key pressed while it is on top. */
  onKey(event: KeyboardEvent): void;
}

/** Open frames, the topmost last. */
const frames: OpenFrame[] = [];

/** Whether an in-page dialog is open in this window. */
export function dialogIsOpen(): boolean {
  return frames.length > 0;
}

function belongsTo(frame: OpenFrame, target: EventTarget | null): boolean {
  return (
    target instanceof Node &&
    (frame.element.contains(target) ||
      (target instanceof Element &&
        target.closest(`[${KEEP_OPEN_ATTRIBUTE}]`) !== null))
  );
}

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

/*
 * A key pressed in the topmost dialog travels to its target, so the controls
 * inside see it first; the frame applies its rules as the key leaves through
 * the document, and stops it there, before the page's own key handlers on
 * the window. A key aimed anywhere else is stopped before anything sees it.
 * Installed when this module loads, before the page adds its handlers.
 */
if (typeof window !== "undefined") {
  window.addEventListener(
    "keydown",
    (event) => {
      const top = frames.at(-1);
      if (!top || belongsTo(top, event.target)) return;
      event.stopImmediatePropagation();
      top.onKey(event);
    },
    { capture: true },
  );
  document.addEventListener("keydown", (event) => {
    const top = frames.at(-1);
    if (!top) return;
    event.stopPropagation();
    if (!event.defaultPrevented) top.onKey(event);
  });
  document.addEventListener("focusin", (event) => {
    const top = frames.at(-1);
    if (top && !belongsTo(top, event.target)) top.focusStart();
  });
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
    const frame: OpenFrame = {
      element,
      focusStart() {
        const { initialFocus } = latest.current;
        if (initialFocus) initialFocus();
        else element.querySelector<HTMLElement>("[data-default]")?.focus();
      },
      onKey(event) {
        if (latest.current.onKey?.(event)) {
          event.preventDefault();
        } else if (event.key === "Escape") {
          event.preventDefault();
          latest.current.onClose();
        } else if (
          event.key === "Enter" &&
          !event.isComposing &&
          !(event.target instanceof HTMLButtonElement) &&
          // A multi-line field takes its own line breaks.
          !(event.target instanceof HTMLTextAreaElement)
        ) {
          event.preventDefault();
          element.querySelector<HTMLElement>("[data-default]")?.click();
        } else if (event.key === "Tab") {
          event.preventDefault();
          cycleFocus(element, event.shiftKey);
        }
      },
    };
    frames.push(frame);
    frame.focusStart();
    return () => {
      frames.splice(frames.indexOf(frame), 1);
      if (previous?.isConnected) previous.focus();
      else frames.at(-1)?.focusStart();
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
