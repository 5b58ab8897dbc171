/**
 * The window's own title bar: the application icon, the tab strip, a spacer
 * that moves the window, and the window buttons. The bare surfaces (the bar,
 * the spacer and the empty part of the tab strip) drag the window on a
 * primary press and toggle maximisation on a double press.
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
import "../styles/titlebar.css";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

function onDragSurfacePress(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if (!(event.target as Element).hasAttribute("data-window-drag")) return;
  // A double press arrives as a second press with a count of two: the first
  // press has already handed the pointer to the window manager, so no
  // dblclick event is guaranteed to follow.
  if (event.detail === 2) {
    toggleMaximizeWindow().catch(logFailure("Failed to maximize window"));
  } else if (event.detail <= 1) {
    startWindowDrag().catch(logFailure("Failed to move window"));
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

export function TitleBar() {
  return (
    <header
      className="qy-titlebar"
      data-window-drag=""
      onMouseDown={onDragSurfacePress}
    >
      <img
        className="qy-appicon"
        src="/logo.png"
        alt="Quillory"
        draggable={false}
      />
      <TabStrip />
      <div className="qy-title-spacer" data-window-drag="" />
      <WindowButtons />
    </header>
  );
}
