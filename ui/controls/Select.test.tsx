import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Dialog } from "./Dialog";
import { Select } from "./Select";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const OPTIONS = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
  { value: "sepia", label: "Sepia" },
];

function Theme({ start = "dark", onChange = vi.fn() }) {
  const [value, setValue] = useState(start);
  return (
    <Select
      label="Theme"
      value={value}
      options={OPTIONS}
      preview={(theme) => ({ background: theme === "dark" ? "#000" : "#fff" })}
      onChange={(next) => {
        onChange(next);
        setValue(next);
      }}
    />
  );
}

const trigger = () => screen.getByRole("button", { name: /^Theme/ });
const focusedOption = () =>
  (document.activeElement as HTMLElement).getAttribute("role") === "option"
    ? document.activeElement?.textContent
    : null;
const press = (key: string) =>
  fireEvent.keyDown(document.activeElement!, { key });

describe("select", () => {
  it("names its trigger by its label and the current option, and lists the options", () => {
    render(<Theme />);
    expect(trigger().getAttribute("aria-haspopup")).toBe("listbox");
    expect(trigger().textContent).toBe("Dark");
    fireEvent.click(trigger());
    const list = screen.getByRole("listbox", { name: "Choose an option" });
    expect(list.parentElement).toBe(document.body);
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
    expect(document.querySelector(".qy-select")!.className).toBe(
      "qy-select open",
    );
    const options = screen.getAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual([
      "Light",
      "Dark",
      "Sepia",
    ]);
    expect(
      options.map((option) => option.getAttribute("aria-selected")),
    ).toEqual(["false", "true", "false"]);
    expect(options[1]!.className).toBe("qy-select-option selected");
    expect(list.querySelectorAll(".qy-select-preview")).toHaveLength(3);
  });

  it("shows the raw value when no option has it", () => {
    render(<Theme start="solarized" />);
    expect(trigger().textContent).toBe("solarized");
  });

  it.each([
    ["Down", "ArrowDown", "Dark"],
    ["Up", "ArrowUp", "Light"],
  ])(
    "opens by %s on the trigger at the current option or the one before it",
    (_n, key, at) => {
      render(<Theme />);
      trigger().focus();
      press(key);
      expect(focusedOption()).toBe(at);
    },
  );

  it("moves with the arrows (wrapping), Home and End, and chooses with Enter", () => {
    const onChange = vi.fn();
    render(<Theme onChange={onChange} />);
    fireEvent.click(trigger());
    const seen = [];
    for (const key of [
      "ArrowDown",
      "ArrowDown",
      "ArrowUp",
      "Home",
      "ArrowUp",
      "End",
    ]) {
      press(key);
      seen.push(focusedOption());
    }
    expect(seen).toEqual([
      "Sepia",
      "Light",
      "Sepia",
      "Light",
      "Sepia",
      "Sepia",
    ]);
    press("Home");
    press("Enter");
    expect(onChange).toHaveBeenCalledWith("light");
    expect(document.activeElement).toBe(trigger());
    expect(trigger().textContent).toBe("Light");
  });

  it("closes on Escape without choosing, focus back on the trigger, the key kept from the page", () => {
    const onChange = vi.fn();
    const page = vi.fn();
    window.addEventListener("keydown", page);
    render(<Theme onChange={onChange} />);
    fireEvent.click(trigger());
    press("Escape");
    window.removeEventListener("keydown", page);
    expect(page).not.toHaveBeenCalled();
    expect(onChange).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(trigger());
  });

  it("plays its closing after a click on an option, and a click on the trigger meanwhile keeps it open", () => {
    vi.useFakeTimers();
    render(<Theme />);
    fireEvent.click(trigger());
    fireEvent.click(screen.getByText("Sepia"));
    expect(screen.getByRole("listbox").className).toBe(
      "qy-select-pop qy-closing",
    );
    fireEvent.click(trigger());
    act(() => vi.advanceTimersByTime(200));
    expect(screen.getByRole("listbox").className).toBe("qy-select-pop");
    fireEvent.click(trigger());
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("closes on a press outside, which presses nothing beneath", () => {
    const beneath = vi.fn();
    const { container } = render(
      <>
        <Theme />
        <button type="button" onMouseDown={beneath} onClick={beneath}>
          Beneath
        </button>
      </>,
    );
    fireEvent.click(trigger());
    const button = screen.getByText("Beneath");
    fireEvent.mouseDown(button);
    fireEvent.click(button);
    expect(beneath).not.toHaveBeenCalled();
    expect(container.querySelector(".qy-select.open")).not.toBeNull();
    expect(screen.getByRole("listbox").className).toContain("qy-closing");
    fireEvent.click(button);
    expect(beneath).toHaveBeenCalledTimes(1);
  });

  it("in a dialog, keeps focus in its list and closes only itself on Escape or a press outside", () => {
    const onClose = vi.fn();
    render(
      <Dialog
        title="Add export configuration"
        onClose={onClose}
        actions={
          <button type="button" data-default>
            Add
          </button>
        }
      >
        <Theme />
      </Dialog>,
    );
    fireEvent.click(trigger());
    expect(focusedOption()).toBe("Dark");
    press("ArrowDown");
    expect(focusedOption()).toBe("Sepia");
    press("Escape");
    expect(document.activeElement).toBe(trigger());
    fireEvent.click(trigger());
    fireEvent.mouseDown(document.querySelector(".qy-dialog-backdrop")!);
    expect(onClose).not.toHaveBeenCalled();
  });
});
