import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { showToast, ToastLayer } from "./toast";

afterEach(cleanup);

describe("toast layer", () => {
  it("shows each toast, even the same text again, until its animation ends", () => {
    render(<ToastLayer />);
    expect(screen.queryByRole("status")).toBeNull();

    act(() => showToast("Saved"));
    const first = screen.getByRole("status");
    expect(first.className).toBe("qy-toast");
    expect(first.getAttribute("aria-live")).toBe("polite");
    expect(first.textContent).toBe("Saved");

    fireEvent.animationEnd(first);
    expect(screen.queryByRole("status")).toBeNull();

    act(() => showToast("Saved"));
    expect(screen.getByRole("status").textContent).toBe("Saved");
  });

  it("replaces a running toast with the newer one", () => {
    render(<ToastLayer />);
    act(() => showToast("One"));
    const first = screen.getByRole("status");
    act(() => showToast("Two"));
    const second = screen.getByRole("status");
    expect(second.textContent).toBe("Two");
    // A fresh element, so that the animation starts over.
    expect(second).not.toBe(first);
  });
});
