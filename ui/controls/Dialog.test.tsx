import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Dialog } from "./Dialog";

afterEach(cleanup);

function renderDialog(onSubmit?: () => void) {
  const onClose = vi.fn();
  const onDefault = vi.fn();
  const view = render(
    <Dialog
      title="Pick"
      onClose={onClose}
      onSubmit={onSubmit}
      initialFocus={() => screen.getByRole("textbox").focus()}
      actions={
        <>
          <button type="button" disabled>
            Off
          </button>
          <button type="button" data-default onClick={onDefault}>
            Go
          </button>
          <button type="button">Cancel</button>
        </>
      }
    >
      <input aria-label="Value" />
    </Dialog>,
  );
  return { onClose, onDefault, view };
}

const focused = () =>
  (document.activeElement as HTMLElement).getAttribute("aria-label") ??
  document.activeElement?.textContent;

describe("dialog frame", () => {
  it("is a modal dialog named by its title that starts on its chosen control", () => {
    renderDialog();
    expect(screen.getByRole("dialog", { name: "Pick" }).ariaModal).toBe("true");
    expect(focused()).toBe("Value");
  });

  it("cycles Tab among the enabled controls, wrapping at both ends", () => {
    renderDialog();
    const seen = [];
    for (let i = 0; i < 3; i += 1) {
      fireEvent.keyDown(document.activeElement!, { key: "Tab" });
      seen.push(focused());
    }
    fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey: true });
    seen.push(focused());
    expect(seen).toEqual(["Go", "Cancel", "Value", "Cancel"]);
  });

  it.each([
    ["Enter in a text field", "Value", "Enter", 1, 0],
    ["Enter on the Cancel button", "Cancel", "Enter", 0, 0],
    ["Escape", "Value", "Escape", 0, 1],
  ])("%s", (_name, on, key, defaults, closes) => {
    const { onClose, onDefault } = renderDialog();
    if (on === "Cancel") screen.getByText("Cancel").focus();
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    fireEvent.keyDown(document.activeElement!, { key });
    window.removeEventListener("keydown", outside);
    expect(onDefault).toHaveBeenCalledTimes(defaults);
    expect(onClose).toHaveBeenCalledTimes(closes);
    expect(outside).not.toHaveBeenCalled();
  });

  it("closes on a press on the backdrop, not inside the dialog", () => {
    const { onClose } = renderDialog();
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector(".qy-dialog-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("pulls focus back while open and returns it when closed", () => {
    const before = document.body.appendChild(document.createElement("button"));
    before.focus();
    const { view } = renderDialog();
    before.focus();
    expect(focused()).toBe("Value");
    view.unmount();
    expect(document.activeElement).toBe(before);
    before.remove();
  });

  it("as a form, submits to its handler without leaving the page", () => {
    const onSubmit = vi.fn();
    renderDialog(onSubmit);
    const submitted = fireEvent.submit(screen.getByRole("dialog"));
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(submitted).toBe(false);
  });

  it("keeps every key typed in it from the page, while its own controls see them", () => {
    renderDialog();
    const page = vi.fn();
    const own = vi.fn();
    window.addEventListener("keydown", page);
    screen.getByRole("textbox").addEventListener("keydown", own);
    for (const key of [
      { key: "s", ctrlKey: true },
      { key: "w", ctrlKey: true },
      { key: "1" },
    ])
      fireEvent.keyDown(screen.getByRole("textbox"), key);
    window.removeEventListener("keydown", page);
    expect(page).not.toHaveBeenCalled();
    expect(own).toHaveBeenCalledTimes(3);
  });

  it("over another dialog, holds focus and keys until it closes, then gives them back", () => {
    const lower = renderDialog();
    const onUpperClose = vi.fn();
    const upper = render(
      <Dialog
        title="Could not save"
        onClose={onUpperClose}
        actions={
          <button type="button" data-default>
            OK
          </button>
        }
      />,
    );
    expect(focused()).toBe("OK");
    screen.getByRole("textbox").focus();
    expect(focused()).toBe("OK");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onUpperClose).toHaveBeenCalledTimes(1);
    expect(lower.onClose).not.toHaveBeenCalled();
    upper.unmount();
    expect(focused()).toBe("Value");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(lower.onClose).toHaveBeenCalledTimes(1);
  });
});
