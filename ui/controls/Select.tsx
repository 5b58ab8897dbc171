/**
 * The drop-down select of dialogs and settings: a trigger showing the
 * current option, and a list in the document body placed so that the
 * current option lies over the trigger. Keyboard: Down or Up on the trigger
 * opens the list; in the list Down and Up move (wrapping), Home and End
 * jump, Enter or Space chooses, Escape closes. A press outside closes the
 * list and swallows the click that follows it, so closing a list never
 * also presses what lies beneath.
 */
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
} from "react";
import { createPortal } from "react-dom";
import { KEEP_OPEN_ATTRIBUTE } from "./Dialog";
import { Icon } from "./icons";
import { motionReduced } from "./motion";
import "../styles/select.css";

export interface SelectOption<T extends string = string> {
  readonly value: T;
  readonly label: string;
}

export interface SelectProps<T extends string = string> {
  /** The current value; shown raw when no option has it. */
  readonly value: string;
  readonly options: readonly SelectOption<T>[];
  readonly onChange: (value: T) => void;
  /** The name of the control, announced with the current option. */
  readonly label: string;
  /** The id of a visible label to name the control by instead of `label`. */
  readonly labelledBy?: string;
  /** The small variant. */
  readonly compact?: boolean;
  readonly disabled?: boolean;
  /** The style of a small swatch shown before each option's label. */
  readonly preview?: (value: T) => CSSProperties;
  readonly className?: string;
}

/** How long a closing list stays to play its animation. */
const CLOSE_MS = 83;
/** A click this soon after a press that closed the list belongs to that press. */
const SWALLOW_CLICK_MS = 500;
/** The list keeps this far inside the window. */
const EDGE_PX = 8;

type Phase = "closed" | "open" | "closing";

/** Swallows the next click, if it comes within the grace time. */
function swallowNextClick() {
  const until = performance.now() + SWALLOW_CLICK_MS;
  const swallow = (event: MouseEvent) => {
    window.removeEventListener("click", swallow, true);
    if (performance.now() <= until) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
  window.addEventListener("click", swallow, true);
  setTimeout(
    () => window.removeEventListener("click", swallow, true),
    SWALLOW_CLICK_MS,
  );
}

/** Puts the list so that `option` lies over the trigger, then keeps it inside the window. */
function placeList(
  trigger: HTMLElement,
  list: HTMLElement,
  option: HTMLElement | null,
) {
  const box = trigger.getBoundingClientRect();
  list.style.minWidth = `${box.width}px`;
  list.style.maxHeight = `${window.innerHeight - 2 * EDGE_PX}px`;
  if (option) {
    // A long list scrolls so that the option is in view before it is lined up.
    const { offsetTop, offsetHeight } = option;
    if (offsetTop < list.scrollTop) list.scrollTop = offsetTop;
    else if (offsetTop + offsetHeight > list.scrollTop + list.clientHeight)
      list.scrollTop = offsetTop + offsetHeight - list.clientHeight;
  }
  const inList = option
    ? option.offsetTop - list.scrollTop - (box.height - option.offsetHeight) / 2
    : 0;
  const { width, height } = list.getBoundingClientRect();
  const clamp = (at: number, size: number, room: number) =>
    Math.max(EDGE_PX, Math.min(at, room - EDGE_PX - size));
  list.style.left = `${clamp(box.left, width, window.innerWidth)}px`;
  list.style.top = `${clamp(box.top - inList, height, window.innerHeight)}px`;
}

export function Select<T extends string = string>(props: SelectProps<T>) {
  const { value, options, label, labelledBy, compact, disabled, preview } =
    props;
  const [phase, setPhase] = useState<Phase>("closed");
  /** The option to focus when the list opens. */
  const [startAt, setStartAt] = useState(0);
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const closing = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const labelId = useId();
  const valueId = useId();

  const current = options.findIndex((option) => option.value === value);
  const shownLabel = current < 0 ? value : (options[current]?.label ?? "");

  const optionElements = () => [
    ...(list.current?.querySelectorAll<HTMLElement>(".qy-select-option") ?? []),
  ];

  const cancelClosing = () => {
    if (closing.current !== null) clearTimeout(closing.current);
    closing.current = null;
  };

  const close = useCallback((returnFocus: boolean, animate: boolean) => {
    cancelClosing();
    if (returnFocus) trigger.current?.focus();
    if (!animate || motionReduced()) {
      setPhase("closed");
      return;
    }
    setPhase("closing");
    closing.current = setTimeout(() => {
      closing.current = null;
      setPhase("closed");
    }, CLOSE_MS);
  }, []);

  const open = (at: number) => {
    cancelClosing();
    setStartAt(Math.max(0, Math.min(at, options.length - 1)));
    setPhase("open");
  };

  const choose = (index: number) => {
    const option = latest.current.options[index];
    close(true, true);
    if (option && option.value !== latest.current.value)
      latest.current.onChange(option.value);
  };

  // Placed before paint, and again whenever the window or anything around it moves.
  useLayoutEffect(() => {
    if (phase !== "open" || !trigger.current || !list.current) return;
    const place = () => {
      if (trigger.current && list.current)
        placeList(
          trigger.current,
          list.current,
          optionElements()[current < 0 ? 0 : current] ?? null,
        );
    };
    place();
    optionElements()[startAt]?.focus({ preventScroll: true });
    // The list's own scrolling is the user's; it leaves the list where it is.
    const follow = (event: Event) => {
      if (event.target !== list.current) place();
    };
    window.addEventListener("resize", follow);
    window.addEventListener("scroll", follow, true);
    return () => {
      window.removeEventListener("resize", follow);
      window.removeEventListener("scroll", follow, true);
    };
    // Placed once per opening: moving the focus must not move the list.
  }, [phase]);

  // A press anywhere but the select only closes it: the page's handlers
  // (a dialog's backdrop, a button) see neither the press nor its click.
  useEffect(() => {
    if (phase !== "open") return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (trigger.current?.contains(target) || list.current?.contains(target))
        return;
      event.stopPropagation();
      swallowNextClick();
      close(false, true);
    };
    window.addEventListener("mousedown", onPress, true);
    return () => window.removeEventListener("mousedown", onPress, true);
  }, [phase, close]);

  useEffect(() => cancelClosing, []);

  const onTriggerClick = () => {
    if (phase === "open") close(false, true);
    else open(current < 0 ? 0 : current);
  };

  const onTriggerKey = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const at = current < 0 ? 0 : current;
    open(event.key === "ArrowUp" ? at - 1 : at);
  };

  const onListKey = (event: KeyboardEvent) => {
    const items = optionElements();
    const at = items.indexOf(document.activeElement as HTMLElement);
    const focus = (index: number) =>
      items[(index + items.length) % items.length]?.focus();
    const handled = (() => {
      switch (event.key) {
        case "ArrowDown":
          return (focus(at + 1), true);
        case "ArrowUp":
          return (focus(at < 0 ? items.length - 1 : at - 1), true);
        case "Home":
          return (focus(0), true);
        case "End":
          return (focus(items.length - 1), true);
        case "Enter":
        case " ":
          return at >= 0 && (choose(at), true);
        case "Escape":
          return (close(true, true), true);
        case "Tab":
          // Focus goes on from the trigger, as if the list had not been open.
          close(false, false);
          trigger.current?.focus();
          return false;
        default:
          return false;
      }
    })();
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  const classes = [
    "qy-select",
    compact && "compact",
    phase !== "closed" && "open",
    props.className,
  ]
    .filter(Boolean)
    .join(" ");

  return (
    <div className={classes}>
      {labelledBy === undefined && (
        <span id={labelId} hidden>
          {label}
        </span>
      )}
      <button
        type="button"
        ref={trigger}
        className="qy-select-trigger"
        disabled={disabled}
        aria-haspopup="listbox"
        aria-expanded={phase === "open"}
        aria-labelledby={`${labelledBy ?? labelId} ${valueId}`}
        onClick={onTriggerClick}
        onKeyDown={onTriggerKey}
      >
        <span id={valueId} className="qy-select-value">
          {shownLabel}
        </span>
        <Icon name="chevronDown" className="qy-select-chevron" />
      </button>
      {phase !== "closed" &&
        createPortal(
          <div
            ref={list}
            className={
              phase === "closing" ? "qy-select-pop qy-closing" : "qy-select-pop"
            }
            role="listbox"
            aria-label="Choose an option"
            {...{ [KEEP_OPEN_ATTRIBUTE]: "" }}
            onKeyDown={onListKey}
          >
            {options.map((option, index) => (
              <div
                key={option.value}
                role="option"
                tabIndex={-1}
                aria-selected={index === current}
                className={
                  index === current
                    ? "qy-select-option selected"
                    : "qy-select-option"
                }
                onClick={() => choose(index)}
              >
                {preview && (
                  <span
                    className="qy-select-preview"
                    style={preview(option.value)}
                    aria-hidden="true"
                  />
                )}
                {option.label}
              </div>
            ))}
          </div>,
          document.body,
        )}
    </div>
  );
}
