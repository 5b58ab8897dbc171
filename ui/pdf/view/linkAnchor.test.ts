import { afterEach, describe, expect, it, vi } from "vitest";
import { useToast } from "../../controls/toast";
import { openUrl } from "../../shell/host/bridge";
import { linkAnchor } from "./linkAnchor";

vi.mock("../../shell/host/bridge", () => ({ openUrl: vi.fn() }));

const opener = vi.mocked(openUrl);

function click(anchor: HTMLElement, type = "click", button = 0): MouseEvent {
  const event = new MouseEvent(type, {
    bubbles: true,
    cancelable: true,
    button,
  });
  anchor.dispatchEvent(event);
  return event;
}

describe("PDF link anchors", () => {
  afterEach(() => useToast.setState({ text: "", n: 0 }));

  it("hands the address to the system opener and never lets the webview follow it", async () => {
    opener.mockResolvedValue(null);
    const anchor = linkAnchor("https://example.com/a", [10, 40, 110, 20]);
    expect(anchor.style.left).toBe("10px");
    expect(anchor.style.top).toBe("20px");
    expect(anchor.style.width).toBe("100px");
    expect(click(anchor).defaultPrevented).toBe(true);
    // A middle click would ask for a window of the webview's own.
    expect(click(anchor, "auxclick", 1).defaultPrevented).toBe(true);
    await Promise.resolve();
    expect(opener.mock.calls).toEqual([["https://example.com/a"]]);
    expect(useToast.getState().n).toBe(0);
  });

  it("shows a notice when the system cannot open it", async () => {
    opener.mockRejectedValue("no program to open mailto:a@example.com");
    click(linkAnchor("mailto:a@example.com", [0, 0, 1, 1]));
    await vi.waitFor(() =>
      expect(useToast.getState().text).toBe(
        "Could not open mailto:a@example.com",
      ),
    );
  });
});
