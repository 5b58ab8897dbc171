/** The application root of a window. */
import { useEffect } from "react";
import {
  listen,
  listenersRegistered,
  listenWindow,
  windowReady,
} from "./host/bridge";
import { GOTO_LINE_EVENT } from "../editor/GoToLineDialog";
import { CloseConfirmation } from "./CloseConfirmation";
import { ErrorDialog } from "./ErrorDialog";
import { openDroppedFiles } from "./documents/dropped";
import type { TabRecord } from "./documents/tabRecord";
import { useAutosaveTimer } from "./saving/autosaveTimer";
import { SessionNotices } from "./session/SessionNotices";
import { useSession } from "./session/useSession";
import { useDocumentStore } from "./store";
import { Ribbon } from "./Ribbon";
import { TitleBar } from "./TitleBar";
import { ToastLayer } from "../controls/toast";
import { useWebviewZoomPin } from "./webviewZoomPin";
import { useAppLayout } from "./workspace/appLayout";
import { StatusBar } from "./workspace/StatusBar";
import { Workspace } from "./Workspace";
import "../styles/app.css";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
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

/** Ctrl+S and Ctrl+Shift+S until the shortcut table takes over the keyboard. */
function saveOnCtrlS(event: KeyboardEvent) {
  if (!event.ctrlKey || event.altKey || event.key.toLowerCase() !== "s") return;
  event.preventDefault();
  const store = useDocumentStore.getState();
  if (!event.shiftKey) void store.saveActive();
  else if (store.activeId !== null) void store.saveTabAs(store.activeId);
}

function activeFormat() {
  const { tabs, activeId } = useDocumentStore.getState();
  return tabs.find((tab) => tab.id === activeId)?.format;
}

/** Ctrl+G until the menus offer "Go to line"; Markdown and text tabs only. */
function goToLineOnCtrlG(event: KeyboardEvent) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey)
    return;
  if (event.key.toLowerCase() !== "g") return;
  const format = activeFormat();
  if (format !== "md" && format !== "txt") return;
  event.preventDefault();
  window.dispatchEvent(new Event(GOTO_LINE_EVENT));
}

/** Ctrl+Shift+/ toggles source mode; matched by the physical key, since Shift changes the character. */
function sourceModeOnCtrlShiftSlash(event: KeyboardEvent) {
  if (!(event.ctrlKey || event.metaKey) || !event.shiftKey || event.altKey)
    return;
  if (event.code !== "Slash") return;
  event.preventDefault();
  if (activeFormat() !== "code") useDocumentStore.getState().toggleSourceMode();
}

/** Ctrl+Shift+L shows or hides the sidebar until the shortcut table takes over the keyboard. */
function sidebarOnCtrlShiftL(event: KeyboardEvent) {
  if (!event.ctrlKey || !event.shiftKey || event.altKey || event.metaKey)
    return;
  if (event.code !== "KeyL") return;
  event.preventDefault();
  useDocumentStore.getState().toggleUI("sidebarOpen");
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
  const layout = useAppLayout();
  const settingsOpen = useDocumentStore((state) => state.ui.settingsOpen);
  const statusBarShown = useDocumentStore(
    (state) => state.ui.statusBarOn && state.activeTab()?.format !== "pdfbuild",
  );
  useWebviewZoomPin();
  useSession(ready);
  useAutosaveTimer();

  useEffect(() => {
    void useDocumentStore.getState().init();
  }, []);

  useEffect(() => {
    if (!ready) return;
    const store = useDocumentStore.getState;
    const stopOpenFile = listen("quillory:open-file", (path) => {
      void store().openPaths([path], { showFailures: true });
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
    // Ready once the host knows what this page listens to: the window shows,
    // and events are sent, only when they are heard.
    listenersRegistered()
      .then(windowReady)
      .catch(logFailure("Failed to report window ready"));
    window.addEventListener("keydown", openOnCtrlO);
    window.addEventListener("keydown", saveOnCtrlS);
    window.addEventListener("keydown", goToLineOnCtrlG);
    window.addEventListener("keydown", sourceModeOnCtrlShiftSlash);
    window.addEventListener("keydown", sidebarOnCtrlShiftL);
    return () => {
      stopOpenFile();
      stopDrop();
      stopAdopt();
      window.removeEventListener("keydown", openOnCtrlO);
      window.removeEventListener("keydown", saveOnCtrlS);
      window.removeEventListener("keydown", goToLineOnCtrlG);
      window.removeEventListener("keydown", sourceModeOnCtrlShiftSlash);
      window.removeEventListener("keydown", sidebarOnCtrlShiftL);
    };
  }, [ready]);

  if (!ready) return <div className="qy-boot" />;
  return (
    <div className={layout.className}>
      <TitleBar />
      <div className="qy-stage">
        <div className="qy-page-editor" inert={settingsOpen}>
          <Ribbon />
          <Workspace sidebarOpen={layout.sidebarShown} />
          {statusBarShown && <StatusBar />}
        </div>
      </div>
      <CloseConfirmation />
      <ErrorDialog />
      <SessionNotices />
      <ToastLayer />
    </div>
  );
}
