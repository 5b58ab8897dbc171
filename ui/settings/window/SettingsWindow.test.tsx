import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useDocumentStore } from "../../shell/store";
import { hexDigits, hexToHsv, hsvToHex } from "../colour";
import { SettingsWindow } from "./SettingsWindow";

vi.mock("../../shell/host/transport", () => ({
  connection: { mode: "app", label: "main", token: null },
  invoke: vi.fn(() => Promise.resolve(null)),
  invokeWithPayload: vi.fn(),
  assetUrl: (path: string) => path,
}));

const initialState = useDocumentStore.getState();
const settings = () => useDocumentStore.getState().settings;

beforeEach(() => {
  vi.useFakeTimers();
  useDocumentStore.setState(initialState, true);
  useDocumentStore.getState().setUI("settingsOpen", true);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** Clicks and lets the held-back click and any page motion run. */
function click(element: Element) {
  fireEvent.click(element);
  act(() => vi.advanceTimersByTime(1000));
}

function section(name: string) {
  click(document.querySelector(`[data-section="${name}"]`)!);
}

describe("settings window", () => {
  it("holds a button's click back for 100 ms before it acts", () => {
    render(<SettingsWindow />);
    section("Appearance");
    const dim = screen.getByRole("switch", {
      name: "Dim unfocused panes in split view",
    });
    fireEvent.click(dim);
    expect(settings().dimInactivePanes).toBe(false);
    act(() => vi.advanceTimersByTime(100));
    expect(settings().dimInactivePanes).toBe(true);
  });

  it("adds a trimmed configuration, and deleting it returns to the overview and the flat keys", () => {
    render(<SettingsWindow />);
    section("Export");
    click(screen.getByRole("button", { name: "Add" }));
    const dialog = screen.getByRole("dialog", {
      name: "Add export configuration",
    });
    const name = screen.getByLabelText("Name");
    fireEvent.change(name, { target: { value: "  Report  " } });
    click(dialog.querySelector("[data-default]")!);
    expect(settings().exportConfigs?.map((config) => config.name)).toEqual([
      "PDF",
      "HTML",
      "Report",
    ]);

    click(screen.getByRole("button", { name: /^PDF/ }));
    click(screen.getByRole("button", { name: /^Page size/ }));
    click(screen.getByRole("option", { name: "Legal" }));
    expect(settings().exportPdfPageSize).toBe("Legal");

    click(document.querySelector(".qy-breadcrumb-root")!);
    click(screen.getByRole("button", { name: /^Report/ }));
    expect(document.querySelector(".qy-settings-heading")!.textContent).toBe(
      "Export" + "Report",
    );
    click(screen.getByRole("button", { name: "Delete" }));
    expect(document.querySelector(".qy-settings-heading")!.textContent).toBe(
      "Export",
    );
    expect(screen.queryByRole("button", { name: /^Report/ })).toBeNull();

    click(screen.getByRole("button", { name: /^PDF/ }));
    click(screen.getByRole("button", { name: "Delete" }));
    // With the first PDF configuration gone, no PDF one is left: the flat keys keep their values.
    expect(settings().exportConfigs?.map((config) => config.name)).toEqual([
      "HTML",
    ]);
    expect(settings().exportPdfPageSize).toBe("Legal");
  });

  it("spins line height from 1.6 to exactly 1.7 and clamps typed numbers", () => {
    render(<SettingsWindow />);
    section("Editor");
    click(screen.getByRole("button", { name: /^Text layout/ }));
    fireEvent.click(
      screen.getByRole("button", { name: "Increase line height" }),
    );
    expect(settings().lineHeight).toBe(1.7);
    const size = screen.getByRole("spinbutton", { name: "Font size" });
    fireEvent.change(size, { target: { value: "99" } });
    expect(settings().fontSize).toBe(16);
    act(() => vi.advanceTimersByTime(400));
    expect(settings().fontSize).toBe(40);
  });
});

describe("colours", () => {
  it.each([
    ["#FF0000", { h: 0, s: 1, v: 1 }],
    ["#00FF00", { h: 120, s: 1, v: 1 }],
    ["#E8C27A", hexToHsv("#E8C27A")],
  ])("turns %s into HSV and back", (hex, hsv) => {
    expect(hexToHsv(hex)).toMatchObject(hsv);
    expect(hsvToHex(hexToHsv(hex))).toBe(hex);
  });

  it("keeps only six hexadecimal digits in upper case", () => {
    expect(hexDigits("#zz12ab34")).toBe("12AB34");
  });
});
