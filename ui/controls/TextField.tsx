/**
 * The text fields of dialogs and settings. With a label the input sits in a
 * group whose visible label is tied to it; without one the caller names it
 * (aria-label). A clear handler adds a button that empties a filled field.
 */
import {
  useId,
  type InputHTMLAttributes,
  type Ref,
  type TextareaHTMLAttributes,
} from "react";
import { Icon } from "./icons";
import "../styles/dialog.css";

export interface TextFieldProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "className" | "id"
> {
  /** The visible label; leave it out in rows that carry their own title. */
  readonly label?: string;
  readonly inputRef?: Ref<HTMLInputElement>;
  /** Shows the clear button while the field has a value. */
  readonly onClear?: () => void;
  readonly className?: string;
  /** A fixed id, for a field that other code must find; unique otherwise. */
  readonly fieldId?: string;
}

function clearLabel(label: string | undefined): string {
  return label ? `Clear ${label.toLowerCase()}` : "Clear text";
}

export function TextField({
  label,
  inputRef,
  onClear,
  className,
  fieldId,
  ...input
}: TextFieldProps) {
  const ownId = useId();
  const id = fieldId ?? ownId;
  const filled = input.value !== undefined && String(input.value) !== "";
  const name = label ?? input["aria-label"];
  const field = (
    <div className={className ? `qy-text ${className}` : "qy-text"}>
      <input
        type="text"
        {...input}
        id={id}
        ref={inputRef}
        className="qy-text-input"
      />
      {onClear && filled && (
        <button
          type="button"
          className="qy-text-clear"
          title={clearLabel(name)}
          aria-label={clearLabel(name)}
          onMouseDown={(event) => event.preventDefault()}
          onClick={onClear}
        >
          <Icon name="close" />
        </button>
      )}
    </div>
  );
  if (label === undefined) return field;
  return (
    <div className="qy-text-group">
      <label className="qy-text-label" htmlFor={id}>
        {label}
      </label>
      {field}
    </div>
  );
}

/** The multi-line field: a text area in the text field's frame, named by the caller. */
export function TextArea(
  props: Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "className">,
) {
  return (
    <div className="qy-text qy-text-multi">
      <textarea {...props} className="qy-text-input" />
    </div>
  );
}
