/** The application root of a window. */
import { useEffect, type MouseEvent } from "react";
import {
  destroyWindow,
  listen,
  listenWindow,
  startWindowDrag,
  windowReady,
} from "./host/bridge";
import { useDocumentStore } from "./store";
import { ToastLayer } from "./toast";
import { useWebviewZoomPin } from "./webviewZoomPin";
import "../styles/app.css";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

/** Moves the window when the bare drag region, not a control on it, is pressed. */
function dragWindow(event: MouseEvent<HTMLElement>) {
  if (event.button === 0 && event.target === event.currentTarget) {
    startWindowDrag().catch(logFailure("Failed to move window"));
  }
}

export function App() {
  const ready = useDocumentStore((state) => state.ready);
  useWebviewZoomPin();

  useEffect(() => {
    void useDocumentStore.getState().init();
  }, []);

  useEffect(() => {
    if (!ready) return;
    windowReady().catch(logFailure("Failed to report window ready"));
    const stopOpenFile = listen("quillory:open-file", (path) => {
      void useDocumentStore.getState().openPaths([path]);
    });
    // Nothing of the window needs saving yet, so a close request closes it.
    const stopClose = listenWindow("quillory:close-requested", () => {
      destroyWindow().catch(logFailure("Failed to close window"));
    });
    return () => {
      stopOpenFile();
      stopClose();
    };
  }, [ready]);

  if (!ready) return <div className="qy-boot" />;
  return (
    <div className="qy-app">
      <div className="qy-drag-region" onMouseDown={dragWindow} />
      <ToastLayer />
    </div>
  );
}
