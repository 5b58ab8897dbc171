import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { TextField } from "./TextField";

function Field({ label, start }: { label?: string; start: string }) {
  const [value, setValue] = useState(start);
  return (
    <TextField
      label={label}
      aria-label={label ? undefined : "Search shortcuts"}
      value={value}
      onChange={(event) => setValue(event.target.value)}
      onClear={() => setValue("")}
    />
  );
}

describe("text field", () => {
  it.each([
    ["File name", "Clear file name"],
    [undefined, "Clear search shortcuts"],
  ])("with label %s offers %s only while filled", (label, clear) => {
    render(<Field label={label} start="notes" />);
    const input = label
      ? screen.getByLabelText(label)
      : screen.getByRole("textbox", { name: "Search shortcuts" });
    fireEvent.click(screen.getByRole("button", { name: clear }));
    expect((input as HTMLInputElement).value).toBe("");
    expect(screen.queryByRole("button", { name: clear })).toBeNull();
    fireEvent.change(input, { target: { value: "x" } });
    expect(screen.getByRole("button", { name: clear })).toBeTruthy();
  });
});
