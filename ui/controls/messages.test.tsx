import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import {
  askConfirm,
  MessageLayer,
  settleMessage,
  showError,
  showMessage,
  useMessages,
} from "./messages";

afterEach(() => {
  cleanup();
  while (useMessages.getState().waiting.length > 0) settleMessage(false);
});

const buttons = () =>
  screen.getAllByRole("button").map((button) => button.textContent);

describe("messages", () => {
  it("shows one at a time, in order, each with its title and the text as it came", async () => {
    render(<MessageLayer />);
    let first = false;
    act(() => {
      void showError("Could not save", "Permission denied (os error 13)").then(
        () => (first = true),
      );
      void showMessage("Wikilinks", new Error("No links here"));
    });
    expect(
      screen.getByRole("dialog", { name: "Could not save" }).className,
    ).toBe("qy-dialog qy-message qy-message-error");
    expect(screen.getByText("Permission denied (os error 13)")).toBeTruthy();
    expect(buttons()).toEqual(["OK"]);

    await act(async () => fireEvent.click(screen.getByText("OK")));
    expect(first).toBe(true);
    expect(screen.getByRole("dialog", { name: "Wikilinks" })).toBeTruthy();
    expect(screen.getByText("No links here")).toBeTruthy();
    await act(async () =>
      fireEvent.keyDown(document.activeElement!, { key: "Escape" }),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["the OK button", (ok: HTMLElement) => fireEvent.click(ok), true],
    [
      "the Cancel button",
      () => fireEvent.click(screen.getByText("Keep links")),
      false,
    ],
    [
      "Escape",
      () => fireEvent.keyDown(document.activeElement!, { key: "Escape" }),
      false,
    ],
    [
      "a press outside",
      () => fireEvent.mouseDown(document.querySelector(".qy-dialog-backdrop")!),
      false,
    ],
  ])("a question answered by %s", async (_how, answer, expected) => {
    render(<MessageLayer />);
    let asked!: Promise<boolean>;
    act(() => {
      asked = askConfirm({
        title: "Update wikilinks",
        message: "Update 2 links?",
        okLabel: "Update links",
        cancelLabel: "Keep links",
      });
    });
    const ok = screen.getByText("Update links");
    expect(document.activeElement).toBe(ok);
    expect(buttons()).toEqual(["Update links", "Keep links"]);
    act(() => answer(ok));
    expect(await asked).toBe(expected);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("asks with the default labels", () => {
    render(<MessageLayer />);
    act(() => void askConfirm({ title: "Close?", message: "Sure?" }));
    expect(buttons()).toEqual(["Ok", "Cancel"]);
  });
});
