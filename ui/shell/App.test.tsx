import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "./App";
import { createTab, type DocFormat } from "./documents/tabRecord";
import { useDocumentStore } from "./store";

const host = vi.hoisted(() => ({
  connection: { mode: "app", label: "main", token: null },
  invoke:
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >(),
  invokeWithPayload: vi.fn(async () => null),
  assetUrl: (path: string) => path,
}));
vi.mock("./host/transport", () => host);

const initialState = useDocumentStore.getState();

function commands(name: string) {
  return host.invoke.mock.calls.filter(([command]) => command === name);
}

async function renderReadyApp() {
  const view = render(<App />);
  await act(async () => {});
  return view.container;
}

beforeEach(() => {
  useDocumentStore.setState(initialState, true);
  host.invoke.mockReset().mockResolvedValue(null);
});

afterEach(cleanup);

describe("application root", () => {
  it("shows the boot surface until the store is ready, then the shell", async () => {
    let finishInit = () => {};
    useDocumentStore.setState({
      init: () => new Promise<void>((resolve) => (finishInit = resolve)),
    });
    const view = render(<App />);
    expect(view.container.querySelector(".qy-boot")).not.toBeNull();
    expect(commands("window_ready")).toHaveLength(0);

    await act(async () => {
      useDocumentStore.setState({ ready: true });
      finishInit();
    });
    expect(view.container.querySelector(".qy-boot")).toBeNull();
    expect(view.container.querySelector(".qy-app")).not.toBeNull();
    view.rerender(<App />);
    expect(commands("window_ready")).toHaveLength(1);
  });

  it.each([
    [
      "a later launch",
      "quillory:open-file",
      "/home/me/plan.md",
      ["Untitled-1", "plan.md"],
    ],
    [
      "a drop, keeping only documents",
      "quillory:drag-drop",
      {
        paths: ["/home/me/a.txt", "/home/me/b.png", "/home/me/c.py"],
        x: 0,
        y: 0,
      },
      ["Untitled-1", "a.txt", "c.py"],
    ],
  ])("opens the files of %s as tabs", async (_name, event, payload, titles) => {
    await renderReadyApp();
    host.invoke.mockImplementation(async (command) =>
      command === "read_text" ? "# text" : null,
    );
    expect(commands("event_listen")).toContainEqual([
      "event_listen",
      { event },
    ]);
    await act(async () => window.__quilloryEvent?.(event, payload));
    await act(async () => {});
    const shown = [...document.querySelectorAll(".qy-tab-title-text")].map(
      (title) => title.textContent,
    );
    expect(shown).toEqual(titles);
    expect(document.querySelector(".qy-tab.active")?.textContent).toContain(
      titles[titles.length - 1],
    );
  });

  it("opens files handed over in a burst in the order they came, and says why one could not open", async () => {
    await renderReadyApp();
    const gone =
      "Failed to read /home/me/gone.md: No such file or directory (os error 2)";
    host.invoke.mockImplementation(async (command, args) => {
      if (command !== "read_text") return null;
      if (args?.path === "/home/me/gone.md") throw gone;
      // The first file is the slowest to read.
      const delay = args?.path === "/home/me/a.md" ? 30 : 0;
      await new Promise((resolve) => setTimeout(resolve, delay));
      return "# text";
    });
    await act(async () => {
      for (const name of ["a.md", "gone.md", "b.md"])
        window.__quilloryEvent?.("quillory:open-file", `/home/me/${name}`);
    });
    await vi.waitFor(() =>
      expect(
        [...document.querySelectorAll(".qy-tab-title-text")].map(
          (title) => title.textContent,
        ),
      ).toEqual(["Untitled-1", "a.md", "b.md"]),
    );
    const dialog = screen.getByRole("dialog", { name: "Could not open" });
    expect(dialog.querySelector("p")?.textContent).toBe(gone);
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("adopts a handed-over tab in place of the empty untitled tab", async () => {
    await renderReadyApp();
    const tab = {
      id: "t1_1",
      path: null,
      title: "Draft",
      content: "moved",
      savedContent: "",
      inkRev: 0,
      savedInkRev: 0,
      format: "md",
      sourceMode: false,
    };
    act(() => window.__quilloryEvent?.("quillory:adopt-tab", { tab, x: 0 }));
    const tabs = useDocumentStore.getState().tabs;
    expect(tabs.map((open) => [open.title, open.content])).toEqual([
      ["Draft", "moved"],
    ]);
    // The id travels with the tab, so an untitled tab's pictures follow it.
    expect(tabs[0]?.id).toBe("t1_1");
  });

  it("closes the window when the host asks", async () => {
    await renderReadyApp();
    await act(async () => {
      window.__quilloryEvent?.("quillory:close-requested", null);
    });
    await vi.waitFor(() => expect(commands("window_destroy")).toHaveLength(1));
  });

  it("moves the window once a press on a bare title bar surface moves; a double click maximizes", async () => {
    const page = await renderReadyApp();
    const surfaces = [
      ".qy-titlebar",
      ".qy-title-spacer",
      ".qy-tabbar",
      ".qy-tabstrip",
    ].map((selector) => page.querySelector(selector)!);
    const drag = (target: Element, button = 0) => {
      fireEvent.mouseDown(target, { button, detail: 1, clientX: 0 });
      fireEvent.mouseMove(window, { buttons: 1, clientX: 2 });
      fireEvent.mouseMove(window, { buttons: 1, clientX: 6 });
      fireEvent.mouseUp(window);
    };
    const controls = [
      page.querySelector(".qy-tab")!,
      ...page.querySelectorAll(".qy-win-btn"),
    ];
    for (const control of controls) drag(control);
    for (const surface of surfaces) drag(surface, 2);
    fireEvent.mouseDown(surfaces[1]!, { detail: 1 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { buttons: 0, clientX: 50 });
    expect(commands("window_start_drag")).toHaveLength(0);

    for (const surface of surfaces) drag(surface);
    expect(commands("window_start_drag")).toHaveLength(surfaces.length);

    for (const target of [controls[0]!, surfaces[1]!]) {
      fireEvent.doubleClick(target);
    }
    expect(commands("window_toggle_maximize")).toHaveLength(1);
  });
});

describe("fixed application keys", () => {
  const ctrlShiftSlash = {
    key: "?",
    code: "Slash",
    ctrlKey: true,
    shiftKey: true,
  };

  it.each<[DocFormat, boolean]>([
    ["md", true],
    ["txt", true],
    ["code", false],
  ])(
    "in a %s tab: Ctrl+G asks for a line, Ctrl+Shift+/ toggles source mode: %s",
    async (format, acts) => {
      await renderReadyApp();
      const tab = createTab({ format, content: "a\nb\nc" });
      act(() => useDocumentStore.setState({ tabs: [tab], activeId: tab.id }));
      const asked = vi.fn();
      window.addEventListener("qy:goto-line", asked);
      fireEvent.keyDown(document.body, { key: "g", ctrlKey: true });
      window.removeEventListener("qy:goto-line", asked);
      expect(asked).toHaveBeenCalledTimes(acts ? 1 : 0);
      const dialog = screen.queryByRole("dialog", { name: "Go to line" });
      expect(dialog?.textContent ?? null).toBe(
        acts ? "Go to lineLine number (1 to 3)GoCancel" : null,
      );
      if (dialog) fireEvent.keyDown(document.activeElement!, { key: "Escape" });
      expect(screen.queryByRole("dialog")).toBeNull();

      const proceeded = fireEvent.keyDown(document.body, ctrlShiftSlash);
      expect(proceeded).toBe(false);
      expect(useDocumentStore.getState().tabs[0]?.sourceMode).toBe(acts);
    },
  );

  it.each([
    ["Ctrl+/", { key: "/", code: "Slash", ctrlKey: true }],
    ["Ctrl+Alt+Shift+/", { ...ctrlShiftSlash, altKey: true }],
    [
      "Ctrl+Shift+7 typing a slash",
      { key: "/", code: "Digit7", ctrlKey: true, shiftKey: true },
    ],
  ])("%s leaves source mode alone", async (_name, init) => {
    await renderReadyApp();
    fireEvent.keyDown(document.body, init);
    expect(useDocumentStore.getState().tabs[0]?.sourceMode).toBe(false);
  });
});

describe("webview zoom pin", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function zoomResets() {
    return commands("webview_set_zoom").filter(([, args]) => args?.factor === 1)
      .length;
  }

  it("pins the zoom at start", async () => {
    await renderReadyApp();
    expect(zoomResets()).toBe(1);
  });

  it.each([
    // The text tab's document zoom takes the wheel, so the webview never zooms.
    [
      "Ctrl+wheel over a text tab",
      () => fireEvent.wheel(window, { ctrlKey: true, deltaY: -100 }),
      0,
    ],
    ["a plain wheel", () => fireEvent.wheel(window, { deltaY: -100 }), 0],
    ["Ctrl+=", () => fireEvent.keyDown(window, { key: "=", ctrlKey: true }), 1],
    ["Ctrl+_", () => fireEvent.keyDown(window, { key: "_", ctrlKey: true }), 1],
    ["Ctrl+0", () => fireEvent.keyDown(window, { key: "0", ctrlKey: true }), 1],
    ["a plain +", () => fireEvent.keyDown(window, { key: "+" }), 0],
    ["Ctrl+1", () => fireEvent.keyDown(window, { key: "1", ctrlKey: true }), 0],
    ["a window resize", () => fireEvent(window, new Event("resize")), 1],
  ])("%s pins the zoom %i more time(s)", async (_name, trigger, resets) => {
    await renderReadyApp();
    trigger();
    await vi.advanceTimersByTimeAsync(0);
    expect(zoomResets()).toBe(1 + resets);
  });

  it("leaves a Ctrl+wheel that the document cancelled to the document", async () => {
    await renderReadyApp();
    const cancel = (event: Event) => event.preventDefault();
    // Wheel listeners on the body are passive unless they say otherwise.
    document.body.addEventListener("wheel", cancel, { passive: false });
    fireEvent.wheel(document.body, {
      ctrlKey: true,
      deltaY: -100,
      cancelable: true,
    });
    document.body.removeEventListener("wheel", cancel);
    expect(zoomResets()).toBe(1);
  });

  it("resets on the next tick after the zoom key, not during it", async () => {
    await renderReadyApp();
    fireEvent.keyDown(window, { key: "-", ctrlKey: true });
    expect(zoomResets()).toBe(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(zoomResets()).toBe(2);
  });
});

describe("status bar", () => {
  function showTab(format: DocFormat, lang?: string) {
    const tab = createTab({
      title: "doc",
      format,
      ...(lang !== undefined && { lang }),
    });
    act(() => useDocumentStore.setState({ tabs: [tab], activeId: tab.id }));
  }

  const bar = () => document.querySelector(".qy-statusbar");

  it("follows View > Status Bar and is never shown on the PDF builder", async () => {
    await renderReadyApp();
    showTab("md");
    expect(bar()).not.toBeNull();
    act(() => useDocumentStore.getState().setUI("statusBarOn", false));
    expect(bar()).toBeNull();
    act(() => useDocumentStore.getState().setUI("statusBarOn", true));
    showTab("pdfbuild");
    expect(bar()).toBeNull();
  });

  it("shows a code tab's language and counts in place of the zoom and view toggles", async () => {
    await renderReadyApp();
    showTab("code", "python");
    expect(bar()?.querySelector(".qy-status-lang")?.textContent).toBe("Python");
    expect(bar()?.querySelector(".qy-status-zoom")).toBeNull();
    expect(bar()?.querySelector(".qy-status-source")).toBeNull();
    expect(bar()?.querySelector(".qy-status-counts")?.textContent).toBe(
      "0 words · 0 chars",
    );
  });
});
