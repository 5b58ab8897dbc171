/** The application root of a window. */
import { useEffect } from "react";
import {
  listen,
  listenersRegistered,
  listenWindow,
  takePendingTab,
  windowReady,
} from "./host/bridge";
import { MathRibbon } from "../editor/MathRibbon";
import { CloseConfirmation } from "./CloseConfirmation";
import { openDroppedFiles } from "./documents/dropped";
import { tabFromPayload } from "./tabs/tabPayload";
import { tabArrived } from "./session/afterSave";
import { useAutosaveTimer } from "./saving/autosaveTimer";
import { SessionNotices } from "./session/SessionNotices";
import { useSession } from "./session/useSession";
import { useDocumentStore } from "./store";
import { Ribbon } from "./Ribbon";
import { TitleBar } from "./TitleBar";
import { MessageLayer } from "../controls/messages";
import { ToastLayer } from "../controls/toast";
import { useWebviewZoomPin } from "./webviewZoomPin";
import { useAppLayout } from "./workspace/appLayout";
import { StatusBar } from "./workspace/StatusBar";
import { Workspace } from "./Workspace";
import { useAppKeys } from "./appKeys";
import { useLinkUpkeep } from "./links/useLinkUpkeep";
import { installSpelling } from "./spelling/spellService";
import { ShortcutCommandsContext } from "../settings/shortcutKeys";
import { shortcutPageCommands } from "./menus/commands";
import { currentMenuContext } from "./menus/menuContext";
import { useShortcutMatching } from "./menus/shortcutMatching";
import { useEditorContextMenu } from "./menus/EditorContextMenu";
import { InsertPopups } from "../editor/insert/InsertPopups";
import { useAppearance } from "../settings/useAppearance";
import { SettingsWindow } from "../settings/window/SettingsWindow";
import { useKeptSourceUpkeep } from "../pdf/view/keptSourceUpkeep";
import "../styles/app.css";
import "../styles/themes.css";
import "../styles/wikilinks.css";
import "../styles/spelling.css";

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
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

function adoptHandedOver(value: unknown, index?: number) {
  const tab = tabFromPayload(value);
  if (tab) {
    useDocumentStore.getState().adoptTab(tab, index);
    // Its old window lets go of it soon: the text must be kept here first.
    tabArrived();
  } else
    console.error(
      "Failed to adopt tab",
      "The handed-over tab is not a tab record",
    );
}

/** A window opened for a dropped tab takes it from the host, once. */
async function adoptPendingTab() {
  const text = await takePendingTab();
  if (text !== null) adoptHandedOver(JSON.parse(text));
}

/** The shortcut page's commands, built when the page asks for them. */
function pageCommands() {
  return shortcutPageCommands(currentMenuContext());
}

export function App() {
  const ready = useDocumentStore((state) => state.ready);
  const layout = useAppLayout();
  const settingsOpen = useDocumentStore((state) => state.ui.settingsOpen);
  const statusBarShown = useDocumentStore(
    (state) => state.ui.statusBarOn && state.activeTab()?.format !== "pdfbuild",
  );
  useAppearance();
  useWebviewZoomPin();
  useSession(ready);
  useAutosaveTimer();
  useShortcutMatching();
  useAppKeys();
  useLinkUpkeep();
  useKeptSourceUpkeep(ready);
  const contextMenu = useEditorContextMenu();

  useEffect(() => {
    void useDocumentStore.getState().init();
  }, []);

  useEffect(() => installSpelling(), []);

  useEffect(() => {
    if (!ready) return;
    const store = useDocumentStore.getState;
    const stopOpenFile = listen("quillory:open-file", (path) => {
      void store().openPaths([path], { showFailures: true });
    });
    const stopDrop = listenWindow("quillory:drag-drop", ({ paths, x, y }) => {
      void openDroppedFiles(store(), paths, x, y);
    });
    const stopAdopt = listenWindow("quillory:adopt-tab", ({ tab, x }) =>
      adoptHandedOver(tab, dropIndex(x)),
    );
    adoptPendingTab().catch(logFailure("Failed to adopt tab"));
    // Ready once the host knows what this page listens to: the window shows,
    // and events are sent, only when they are heard.
    listenersRegistered()
      .then(windowReady)
      .catch(logFailure("Failed to report window ready"));
    return () => {
      stopOpenFile();
      stopDrop();
      stopAdopt();
    };
  }, [ready]);

  if (!ready) return <div className="qy-boot" />;
  return (
    <ShortcutCommandsContext.Provider value={pageCommands}>
      <div className={layout.className}>
        <TitleBar />
        <div className="qy-stage">
          <div className="qy-page-editor" inert={settingsOpen}>
            <Ribbon />
            <Workspace sidebarOpen={layout.sidebarShown} />
            {statusBarShown && <StatusBar />}
            <MathRibbon />
          </div>
          <SettingsWindow />
        </div>
        <CloseConfirmation />
        <MessageLayer />
        <SessionNotices />
        <ToastLayer />
        {contextMenu}
        <InsertPopups />
      </div>
    </ShortcutCommandsContext.Provider>
  );
}
