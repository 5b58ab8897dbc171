/** The application root of a window. */
import { useEffect, type MouseEvent } from "react";
import {
  destroyWindow,
  listen,
  listenWindow,
  startWindowDrag,
  windowReady,
} from "./host/bridge";
import { CloseConfirmation } from "./CloseConfirmation";
import { runBeforeClose } from "./documents/beforeClose";
import { openDroppedFiles } from "./documents/dropped";
import type { TabRecord } from "./documents/tabRecord";
import { useDocumentStore } from "./store";
import { TabStrip } from "./TabStrip";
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

/** Ctrl+O until the shortcut table takes over the keyboard. */
function openOnCtrlO(event: KeyboardEvent) {
  if (
    event.ctrlKey &&
    !event.altKey &&
    !event.shiftKey &&
    event.key.toLowerCase() === "o"
  ) {
    event.preventDefault();
    useDocumentStore
      .getState()
      .openDialog()
      .catch(logFailure("Failed to open"));
  }
}

/** The strip index for a tab dropped at `x`: before the first tab whose centre lies right of it. */
function dropIndex(x: number): number | undefined {
  const tabs = [
    ...document.querySelectorAll<HTMLElement>(".qy-tabstrip .qy-tab"),
  ];
  const index = tabs.findIndex((tab) => {
    const box = tab.getBoundingClientRect();
    return box.left + box.width / 2 > x;
  });
  return index < 0 ? undefined : index;
}

function isTabRecord(value: unknown): value is TabRecord {
  if (typeof value !== "object" || value === null) return false;
  const tab = value as Record<string, unknown>;
  return (
    typeof tab.title === "string" &&
    typeof tab.content === "string" &&
    typeof tab.savedContent === "string" &&
    (tab.path === null || typeof tab.path === "string") &&
    ["md", "txt", "code", "canvas", "pdfbuild"].includes(String(tab.format))
  );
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
    const store = useDocumentStore.getState;
    const stopOpenFile = listen("quillory:open-file", (path) => {
      void store().openPaths([path]);
    });
    const stopDrop = listenWindow("quillory:drag-drop", ({ paths }) => {
      void openDroppedFiles(store(), paths);
    });
    const stopAdopt = listenWindow("quillory:adopt-tab", ({ tab, x }) => {
      if (isTabRecord(tab)) store().adoptTab(tab, dropIndex(x));
      else
        console.error(
          "Failed to adopt tab",
          "The handed-over tab is not a tab record",
        );
    });
    // Unsaved texts are not kept anywhere yet, so a close request closes the window.
    const stopClose = listenWindow("quillory:close-requested", () => {
      runBeforeClose(null);
      destroyWindow().catch(logFailure("Failed to close window"));
    });
    window.addEventListener("keydown", openOnCtrlO);
    return () => {
      stopOpenFile();
      stopDrop();
      stopAdopt();
      stopClose();
      window.removeEventListener("keydown", openOnCtrlO);
    };
  }, [ready]);

  if (!ready) return <div className="qy-boot" />;
  return (
    <div className="qy-app">
      <div className="qy-drag-region" onMouseDown={dragWindow}>
        <TabStrip />
      </div>
      <main className="qy-doc-surface" />
      <CloseConfirmation />
      <ToastLayer />
    </div>
  );
}
