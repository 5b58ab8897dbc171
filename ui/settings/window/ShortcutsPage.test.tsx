import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import {
  resetCustomKeysForTests,
  ShortcutCommandsContext,
  type ShortcutCommand,
} from "../shortcutKeys";
import { ShortcutsPage } from "./ShortcutsPage";

function command(path: string, defaultKey: string): ShortcutCommand {
  const label = path.split(" / ").at(-1)!;
  return {
    id: path,
    path,
    label,
    defaultKey,
    action: () => {},
    disabled: false,
  };
}

const COMMANDS = [
  command("File / Open", "Ctrl+O"),
  command("File / New Window", "Ctrl+Shift+N"),
  command("Format / Bold", "Ctrl+B"),
  command("Paragraph / Heading / Title", "Ctrl+1"),
];
const list = () => COMMANDS;

afterEach(() => {
  cleanup();
  localStorage.clear();
  resetCustomKeysForTests();
});

function renderPage() {
  render(
    <ShortcutCommandsContext.Provider value={list}>
      <ShortcutsPage />
    </ShortcutCommandsContext.Provider>,
  );
}

function edit(path: string) {
  fireEvent.click(
    screen.getByRole("button", { name: `Edit ${path} shortcut` }),
  );
}

function press(init: KeyboardEventInit) {
  fireEvent.keyDown(screen.getByLabelText("Press a shortcut key"), init);
}

const save = () =>
  screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;

describe("shortcut page", () => {
  it("filters by category and text, and says when nothing matches", () => {
    renderPage();
    const search = screen.getByRole("searchbox", { name: "Search shortcuts" });
    fireEvent.change(search, { target: { value: "ctrl+1" } });
    expect(screen.getByText("Title")).toBeTruthy();
    expect(screen.queryByText("Bold")).toBeNull();
    fireEvent.change(search, { target: { value: "nothing like it" } });
    expect(screen.getByText("No shortcuts found")).toBeTruthy();
  });

  it("names the command that already has the key and will not save it", () => {
    renderPage();
    edit("File / New Window");
    press({ key: "o", code: "KeyO", ctrlKey: true });
    expect(screen.getByRole("alert").textContent).toBe(
      "Shortcut key is occupied: File / Open",
    );
    expect(save().disabled).toBe(true);
  });

  it("offers a modifier alone as the candidate but saves only a full key", () => {
    renderPage();
    edit("Format / Bold");
    press({ key: "Control", code: "ControlLeft", ctrlKey: true });
    expect(screen.getByLabelText("Press a shortcut key").textContent).toBe(
      "Ctrl",
    );
    expect(save().disabled).toBe(true);
    press({ key: "j", code: "KeyJ", ctrlKey: true });
    expect(save().disabled).toBe(false);
    act(() => save().click());
    expect(JSON.parse(localStorage.getItem("qy.shortcuts.v1")!)).toEqual({
      "Format / Bold": "Ctrl+J",
    });
    expect(
      screen.getByRole("button", { name: "Edit Format / Bold shortcut" })
        .textContent,
    ).toBe("CtrlJ");
  });

  it("clears a key, leaving the command without one", () => {
    renderPage();
    edit("File / Open");
    act(() => screen.getByRole("button", { name: "Clear" }).click());
    expect(
      screen.getByRole("button", { name: "Edit File / Open shortcut" })
        .textContent,
    ).toBe("Not set");
  });
});
