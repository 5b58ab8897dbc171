/** The text field of dialogs and settings: an input with its label tied to it. */
import { useId, type InputHTMLAttributes, type Ref } from "react";
import "../styles/dialog.css";

export interface TextFieldProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "className" | "id"
> {
  readonly label: string;
  readonly inputRef?: Ref<HTMLInputElement>;
}

export function TextField({ label, inputRef, ...input }: TextFieldProps) {
  const id = useId();
  return (
    <div className="qy-text-group">
      <label className="qy-text-label" htmlFor={id}>
        {label}
      </label>
      <div className="qy-text">
        <input
          type="text"
          {...input}
          id={id}
          ref={inputRef}
          className="qy-text-input"
        />
      </div>
    </div>
  );
}
