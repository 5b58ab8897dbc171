/**
 * The setting controls of the settings window: rows, expanders, link rows,
 * the toggle switch, the number box and the slider.
 */
import {
  type CSSProperties,
  useEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent,
  type ReactNode,
} from "react";
import { Icon, type IconName } from "../../controls/icons";

export function Group({
  title,
  children,
}: {
  readonly title: string;
  readonly children: ReactNode;
}) {
  return (
    <section className="qy-setting-group" aria-label={title}>
      <h3 className="qy-setting-group-title">{title}</h3>
      {children}
    </section>
  );
}

function RowText({
  title,
  description,
}: {
  readonly title: string;
  readonly description?: string;
}) {
  return (
    <div className="qy-setting-text">
      <div className="qy-setting-title">{title}</div>
      {description && <div className="qy-setting-desc">{description}</div>}
    </div>
  );
}

export function Row({
  title,
  description,
  icon,
  children,
  className,
}: {
  readonly title: string;
  readonly description?: string;
  readonly icon?: IconName;
  readonly children?: ReactNode;
  readonly className?: string;
}) {
  return (
    <div
      className={className ? `qy-setting-row ${className}` : "qy-setting-row"}
    >
      {icon && <Icon name={icon} className="qy-setting-icon" />}
      <RowText title={title} description={description} />
      {children && <div className="qy-setting-control">{children}</div>}
    </div>
  );
}

/** How long after opening an expander counts as settled. */
const SETTLE_MS = 360;

/** A row that opens to show more rows; its own control stays in the header. */
export function Expander({
  title,
  description,
  icon,
  control,
  children,
}: {
  readonly title: string;
  readonly description: string;
  readonly icon?: IconName;
  readonly control?: ReactNode;
  readonly children: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    if (!open) return setSettled(false);
    const timer = setTimeout(() => setSettled(true), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [open]);
  const toggle = () => setOpen((was) => !was);
  const onKey = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      toggle();
    }
  };
  const classes = ["qy-setting-expander", open && "open", settled && "settled"]
    .filter(Boolean)
    .join(" ");
  return (
    <div className={classes}>
      <div
        className="qy-setting-row qy-expander-header"
        role="button"
        tabIndex={0}
        aria-expanded={open}
        onClick={(event) => {
          if (!(event.target as Element).closest(".qy-setting-control"))
            toggle();
        }}
        onKeyDown={onKey}
      >
        {icon && <Icon name={icon} className="qy-setting-icon" />}
        <RowText title={title} description={description} />
        {control && <div className="qy-setting-control">{control}</div>}
        <Icon name="chevronDown" className="qy-expander-chevron" />
      </div>
      {open && <div className="qy-expander-body">{children}</div>}
    </div>
  );
}

/** A whole-row button that opens a nested page. */
export function LinkRow({
  title,
  description,
  icon,
  onOpen,
}: {
  readonly title: string;
  readonly description: string;
  readonly icon?: IconName;
  readonly onOpen: () => void;
}) {
  return (
    <button
      type="button"
      className="qy-setting-row qy-setting-link"
      onClick={onOpen}
    >
      {icon && <Icon name={icon} className="qy-setting-icon" />}
      <RowText title={title} description={description} />
      <Icon name="chevronRight" className="qy-link-chevron" />
    </button>
  );
}

const KNOB_TRAVEL = 20;
const DRAG_START_PX = 3;

/** An on/off switch: a click flips it, and its knob can be dragged. */
export function Toggle({
  checked,
  label,
  onChange,
}: {
  readonly checked: boolean;
  readonly label: string;
  readonly onChange: (on: boolean) => void;
}) {
  const drag = useRef<{
    startX: number;
    lastX: number;
    lastMove: number;
    moved: boolean;
  } | null>(null);
  const ignoreClick = useRef(false);
  const [knob, setKnob] = useState<number | null>(null);

  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = {
      startX: event.clientX,
      lastX: event.clientX,
      lastMove: 0,
      moved: false,
    };
  };
  const onPointerMove = (event: PointerEvent<HTMLButtonElement>) => {
    const state = drag.current;
    if (!state) return;
    if (!state.moved && Math.abs(event.clientX - state.startX) < DRAG_START_PX)
      return;
    state.moved = true;
    state.lastMove = event.clientX - state.lastX;
    state.lastX = event.clientX;
    const from = checked ? KNOB_TRAVEL : 0;
    setKnob(
      Math.min(KNOB_TRAVEL, Math.max(0, from + event.clientX - state.startX)),
    );
  };
  const onPointerUp = (event: PointerEvent<HTMLButtonElement>) => {
    const state = drag.current;
    drag.current = null;
    if (!state?.moved) return;
    const from = checked ? KNOB_TRAVEL : 0;
    const at = Math.min(
      KNOB_TRAVEL,
      Math.max(0, from + event.clientX - state.startX),
    );
    const on = state.lastMove !== 0 ? state.lastMove > 0 : at > KNOB_TRAVEL / 2;
    setKnob(null);
    // The click that follows the release acts at once and is ignored.
    ignoreClick.current = true;
    event.currentTarget.setAttribute("data-qy-suppress-delayed-click", "");
    if (on !== checked) onChange(on);
  };

  return (
    <span className="qy-toggle-wrap">
      <span className="qy-toggle-state" aria-hidden="true">
        {checked ? "On" : "Off"}
      </span>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        className={`qy-toggle${checked ? " on" : ""}${knob !== null ? " dragging" : ""}`}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => {
          drag.current = null;
          setKnob(null);
        }}
        onClick={(event) => {
          if (ignoreClick.current) {
            ignoreClick.current = false;
            event.currentTarget.removeAttribute(
              "data-qy-suppress-delayed-click",
            );
            return;
          }
          onChange(!checked);
        }}
      >
        <span
          className="qy-toggle-knob"
          style={
            knob !== null ? { transform: `translateX(${knob}px)` } : undefined
          }
        />
      </button>
    </span>
  );
}

function roundTo(value: number, decimals: number): number {
  return Number(value.toFixed(decimals));
}

/** How long typing pauses before a typed number is stored. */
export const TYPED_NUMBER_DELAY_MS = 400;

/**
 * A number input with spin buttons. A spin steps, rounds to the step and
 * clamps at once; a typed number is stored clamped once typing pauses or the
 * field is left, so typing "12" stores one value, not two.
 */
export function NumberBox({
  value,
  min,
  max,
  step = 1,
  label,
  onChange,
}: {
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step?: number;
  readonly label: string;
  readonly onChange: (value: number) => void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clamp = (n: number) => roundTo(Math.min(max, Math.max(min, n)), 4);

  const commit = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const typed = Number(text);
    if (text.trim() !== "" && Number.isFinite(typed)) onChange(clamp(typed));
  };
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const spin = (direction: 1 | -1) => {
    setDraft(null);
    const stepped = Math.round((value + direction * step) / step) * step;
    onChange(clamp(stepped));
  };
  const lower = label.toLowerCase();
  return (
    <span className="qy-num">
      <input
        type="number"
        aria-label={label}
        min={min}
        max={max}
        step={step}
        value={draft ?? String(value)}
        onChange={(event) => {
          const text = event.target.value;
          setDraft(text);
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(() => commit(text), TYPED_NUMBER_DELAY_MS);
        }}
        onBlur={() => {
          if (draft !== null) commit(draft);
          setDraft(null);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter" && draft !== null) commit(draft);
        }}
      />
      <span className="qy-num-spins">
        <button
          type="button"
          aria-label={`Increase ${lower}`}
          data-qy-suppress-delayed-click=""
          onClick={() => spin(1)}
        >
          <Icon name="chevronUp" />
        </button>
        <button
          type="button"
          aria-label={`Decrease ${lower}`}
          data-qy-suppress-delayed-click=""
          onClick={() => spin(-1)}
        >
          <Icon name="chevronDown" />
        </button>
      </span>
    </span>
  );
}

/** The root classes that fade the settings while a peek slider is held. */
const PEEK_OUT_MS = 300;
let peekOutTimer: ReturnType<typeof setTimeout> | null = null;

function setPeek(on: boolean) {
  const root = document.documentElement.classList;
  if (peekOutTimer) clearTimeout(peekOutTimer);
  peekOutTimer = null;
  if (on) {
    root.remove("settings-peek-out");
    root.add("settings-peek");
    return;
  }
  root.remove("settings-peek");
  root.add("settings-peek-out");
  peekOutTimer = setTimeout(
    () => root.remove("settings-peek-out"),
    PEEK_OUT_MS,
  );
}

/** A horizontal slider; `onCommit` is told on release (pointer up or key up). */
export function Slider({
  value,
  min,
  max,
  step,
  label,
  format,
  disabled = false,
  peek = false,
  onChange,
  onCommit,
}: {
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly label: string;
  readonly format: (value: number) => string;
  readonly disabled?: boolean;
  readonly peek?: boolean;
  readonly onChange: (value: number) => void;
  readonly onCommit?: (value: number) => void;
}) {
  const [dragging, setDragging] = useState(false);
  const shown = useRef(value);
  shown.current = value;
  // Measured once per press: reading the layout on every move would force a
  // fresh layout of whatever the last move changed (content width: every editor).
  const track = useRef<DOMRect | null>(null);
  const fromPointer = (element: HTMLElement, x: number) => {
    const box = track.current ?? element.getBoundingClientRect();
    const fraction = box.width > 0 ? (x - box.left) / box.width : 0;
    const raw = min + Math.min(1, Math.max(0, fraction)) * (max - min);
    return roundTo(
      Math.min(max, Math.max(min, Math.round(raw / step) * step)),
      4,
    );
  };
  const move = (next: number) => {
    if (next === shown.current) return;
    shown.current = next;
    onChange(next);
  };
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (disabled || event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    event.currentTarget.focus();
    track.current = event.currentTarget.getBoundingClientRect();
    setDragging(true);
    if (peek) setPeek(true);
    move(fromPointer(event.currentTarget, event.clientX));
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (dragging) move(fromPointer(event.currentTarget, event.clientX));
  };
  const release = () => {
    if (!dragging) return;
    track.current = null;
    setDragging(false);
    if (peek) setPeek(false);
    onCommit?.(shown.current);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (disabled) return;
    const deltas: Record<string, number> = {
      ArrowRight: step,
      ArrowUp: step,
      ArrowLeft: -step,
      ArrowDown: -step,
      PageUp: step * 10,
      PageDown: -step * 10,
    };
    let next: number | undefined;
    if (event.key in deltas) next = shown.current + deltas[event.key]!;
    if (event.key === "Home") next = min;
    if (event.key === "End") next = max;
    if (next === undefined) return;
    event.preventDefault();
    move(roundTo(Math.min(max, Math.max(min, next)), 4));
  };
  const pct = max > min ? ((value - min) / (max - min)) * 100 : 0;
  const classes = [
    "qy-slider",
    dragging && "dragging",
    disabled && "disabled",
    peek && "qy-peek-slider",
  ]
    .filter(Boolean)
    .join(" ");
  return (
    <div
      className={classes}
      role="slider"
      tabIndex={disabled ? -1 : 0}
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={value}
      aria-valuetext={format(value)}
      aria-disabled={disabled || undefined}
      style={{ "--qy-slider-pct": `${pct}%` } as CSSProperties}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={release}
      onPointerCancel={release}
      onKeyDown={onKeyDown}
      onKeyUp={() => onCommit?.(shown.current)}
    >
      <span className="qy-slider-track">
        <span className="qy-slider-fill" />
      </span>
      <span className="qy-slider-thumb">
        <span className="qy-slider-bubble">{format(value)}</span>
      </span>
    </div>
  );
}
