/**
 * The window's own title bar: the application icon, the tab strip, a spacer
 * that moves the window, and the window buttons. The bare surfaces (the bar,
 * the spacer and the empty part of the tab strip) drag the window with the
 * primary button and toggle maximisation on a double click.
 */
import { useEffect, useState, type MouseEvent } from "react";
import { Icon } from "../controls/icons";
import {
  closeWindow,
  isWindowMaximized,
  listenWindow,
  minimizeWindow,
  startWindowDrag,
  toggleMaximizeWindow,
} from "./host/bridge";
import { TabStrip } from "./TabStrip";
import { useDocumentStore } from "./store";
import { closeSettings } from "../settings/window/openSettings";
import "../styles/titlebar.css";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

/** How far the pointer moves with the button held before the window follows. */
const DRAG_THRESHOLD_PX = 4;

function isDragSurface(target: EventTarget | null): boolean {
  return target instanceof Element && target.hasAttribute("data-window-drag");
}

/**
 * Hands the window to the window manager once a press on a drag surface
 * starts to move. A press alone does not: the window manager would take the
 * pointer, and the second press of a double press would never reach the page.
 */
function onDragSurfacePress(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0 || event.detail > 1 || !isDragSurface(event.target))
    return;
  const { clientX: x, clientY: y } = event;
  const stop = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", stop);
  };
  const onMove = (move: globalThis.MouseEvent) => {
    if ((move.buttons & 1) === 0) return stop();
    if (Math.hypot(move.clientX - x, move.clientY - y) < DRAG_THRESHOLD_PX)
      return;
    stop();
    startWindowDrag().catch(logFailure("Failed to move window"));
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", stop);
}

function onDragSurfaceDoubleClick(event: MouseEvent<HTMLElement>) {
  if (event.button === 0 && isDragSurface(event.target)) {
    toggleMaximizeWindow().catch(logFailure("Failed to maximize window"));
  }
}

/** Whether the window is maximised: read at mount and after every resize. */
function useMaximized(): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () => {
      isWindowMaximized()
        .then((value) => {
          if (live) setMaximized(value);
        })
        .catch(logFailure("Failed to read the window state"));
    };
    read();
    const stop = listenWindow("quillory:resized", read);
    return () => {
      live = false;
      stop();
    };
  }, []);
  return maximized;
}

function WindowButtons() {
  const maximized = useMaximized();
  const sizeLabel = maximized ? "Restore" : "Maximize";
  return (
    <div className="qy-win-controls">
      <button
        type="button"
        className="qy-win-btn"
        title="Minimize"
        aria-label="Minimize"
        onClick={() =>
          minimizeWindow().catch(logFailure("Failed to minimize window"))
        }
      >
        <Icon name="minimize" />
      </button>
      <button
        type="button"
        className="qy-win-btn"
        title={sizeLabel}
        aria-label={sizeLabel}
        onClick={() =>
          toggleMaximizeWindow().catch(logFailure("Failed to maximize window"))
        }
      >
        <Icon name={maximized ? "restore" : "maximize"} />
      </button>
      <button
        type="button"
        className="qy-win-btn qy-win-close"
        title="Close"
        aria-label="Close"
        onClick={() =>
          closeWindow().catch(logFailure("Failed to close window"))
        }
      >
        <Icon name="close" />
      </button>
    </div>
  );
}

/** Stands in for the tab strip while the settings are open. */
function SettingsBack() {
  return (
    <button
      type="button"
      className="qy-settings-back"
      title="Back"
      aria-label="Back to editor"
      onClick={closeSettings}
    >
      <Icon name="back" />
    </button>
  );
}

export function TitleBar() {
  const settingsOpen = useDocumentStore((state) => state.ui.settingsOpen);
  return (
    <header
      className="qy-titlebar"
      data-window-drag=""
      onMouseDown={onDragSurfacePress}
      onDoubleClick={onDragSurfaceDoubleClick}
    >
      <img
        className="qy-appicon"
        src="/logo.png"
        alt="Quillory"
        draggable={false}
      />
      {settingsOpen ? <SettingsBack /> : <TabStrip />}
      <div className="qy-title-spacer" data-window-drag="" />
      <WindowButtons />
    </header>
  );
}
