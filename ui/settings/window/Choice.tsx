/**
 * A drop-down choice for the settings rows: a button showing the chosen
 * option and a list box of the options, worked by pointer or keyboard.
 */
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { Icon } from "../../controls/icons";

export interface ChoiceOption<T extends string> {
  readonly value: T;
  readonly name: string;
  /** Drawn before the name in the button and the list. */
  readonly preview?: ReactNode;
}

export function Choice<T extends string>({
  value,
  options,
  label,
  onChange,
}: {
  readonly value: T;
  readonly options: readonly ChoiceOption<T>[];
  readonly label: string;
  readonly onChange: (value: T) => void;
}) {
  const [open, setOpen] = useState(false);
  const [focus, setFocus] = useState(0);
  const listId = useId();
  const frame = useRef<HTMLSpanElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const chosen = options.find((option) => option.value === value) ?? options[0];

  useEffect(() => {
    if (!open) return;
    list.current?.focus();
    const onDown = (event: PointerEvent) => {
      if (!frame.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", onDown, true);
    return () => window.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  const show = () => {
    setFocus(
      Math.max(
        0,
        options.findIndex((option) => option.value === value),
      ),
    );
    setOpen(true);
  };
  const pick = (option: ChoiceOption<T>) => {
    setOpen(false);
    button.current?.focus();
    if (option.value !== value) onChange(option.value);
  };

  return (
    <span className="qy-choice" ref={frame}>
      <button
        ref={button}
        type="button"
        className="qy-choice-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-label={`${label}: ${chosen?.name ?? ""}`}
        data-qy-suppress-delayed-click=""
        onClick={() => (open ? setOpen(false) : show())}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            show();
          }
        }}
      >
        {chosen?.preview}
        <span className="qy-choice-name">{chosen?.name}</span>
        <Icon name="chevronDown" />
      </button>
      {open && (
        <ul
          ref={list}
          id={listId}
          className="qy-choice-list"
          role="listbox"
          aria-label={label}
          tabIndex={-1}
          aria-activedescendant={`${listId}-${focus}`}
          onKeyDown={(event) => {
            const last = options.length - 1;
            const moves: Record<string, number> = {
              ArrowDown: Math.min(last, focus + 1),
              ArrowUp: Math.max(0, focus - 1),
              Home: 0,
              End: last,
            };
            if (event.key in moves) {
              event.preventDefault();
              setFocus(moves[event.key]!);
            } else if (event.key === "Enter" || event.key === " ") {
              event.preventDefault();
              const option = options[focus];
              if (option) pick(option);
            } else if (event.key === "Escape" || event.key === "Tab") {
              event.preventDefault();
              event.stopPropagation();
              setOpen(false);
              button.current?.focus();
            }
          }}
        >
          {options.map((option, index) => (
            <li
              key={option.value}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={option.value === value}
              className={
                index === focus
                  ? "qy-choice-option focused"
                  : "qy-choice-option"
              }
              onPointerEnter={() => setFocus(index)}
              onClick={() => pick(option)}
            >
              {option.preview}
              <span>{option.name}</span>
              {option.value === value && <Icon name="check" />}
            </li>
          ))}
        </ul>
      )}
    </span>
  );
}
