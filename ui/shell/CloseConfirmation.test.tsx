import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CloseConfirmation } from "./CloseConfirmation";
import { createTab } from "./documents/tabRecord";
import { useDocumentStore } from "./store";

vi.mock("./host/transport", () => ({
  connection: { mode: "app", label: "main", token: null },
  invoke: vi.fn(async () => null),
  invokeWithPayload: vi.fn(),
  assetUrl: (path: string) => path,
}));

const initialState = useDocumentStore.getState();
const draft = createTab({ title: "Draft", content: "new", savedContent: "" });
const other = createTab({ title: "Other" });

type SaveOutcome = "cleans" | "stays dirty" | "fails";

function saveThat(outcome: SaveOutcome) {
  return async (id: string) => {
    if (outcome === "fails") throw new Error("disk full");
    if (outcome === "cleans") {
      const tabs = useDocumentStore
        .getState()
        .tabs.map((tab) =>
          tab.id === id ? { ...tab, savedContent: tab.content } : tab,
        );
      useDocumentStore.setState({ tabs });
    }
  };
}

const press =
  (key: string, init: KeyboardEventInit = {}) =>
  () =>
    fireEvent.keyDown(document.activeElement ?? window, { key, ...init });
const click = (label: string) => () =>
  fireEvent.click(
    screen.getByRole("button", { name: new RegExp(`^\\d\\s*${label}$`) }),
  );
const pressOutside = () =>
  fireEvent.mouseDown(document.querySelector(".qy-dialog-backdrop")!);

beforeEach(() => {
  useDocumentStore.setState(initialState, true);
  useDocumentStore.setState({
    tabs: [other, draft],
    activeId: draft.id,
    confirmCloseId: draft.id,
  });
});

afterEach(cleanup);

describe("close confirmation", () => {
  it("asks about the tab by its title", () => {
    render(<CloseConfirmation />);
    expect(
      screen.getByRole("dialog", { name: "Save changes?" }).textContent,
    ).toContain("Do you want to save the changes to Draft?");
    expect(document.activeElement?.textContent).toBe("1Save");
  });

  it.each<[string, () => void, SaveOutcome, boolean]>([
    ["Save that cleans the tab", click("Save"), "cleans", true],
    ["key 1 with a save that cleans", press("1"), "cleans", true],
    ["Save that leaves the tab dirty", click("Save"), "stays dirty", false],
    ["Save that fails", press("1"), "fails", false],
    ["Don't Save", click("Don't Save"), "fails", true],
    ["key 2", press("2"), "fails", true],
    ["Cancel", click("Cancel"), "cleans", false],
    ["key 3", press("3"), "cleans", false],
    ["Escape", press("Escape"), "cleans", false],
    ["a press outside", pressOutside, "cleans", false],
  ])("%s", async (_name, answer, outcome, closes) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    useDocumentStore.setState({ saveTab: saveThat(outcome) });
    render(<CloseConfirmation />);
    await act(async () => answer());
    const state = useDocumentStore.getState();
    expect(state.tabs.some((tab) => tab.id === draft.id)).toBe(!closes);
    expect(state.confirmCloseId).toBeNull();
    expect(document.querySelector(".qy-dialog")).toBeNull();
    if (outcome === "fails" && !closes)
      expect(errors).toHaveBeenCalledWith(
        "Save before close failed",
        expect.any(Error),
      );
  });

  it("ignores the number keys with Ctrl or Alt", async () => {
    render(<CloseConfirmation />);
    await act(async () => {
      press("2", { ctrlKey: true })();
      press("3", { altKey: true })();
    });
    expect(useDocumentStore.getState().confirmCloseId).toBe(draft.id);
  });
});
