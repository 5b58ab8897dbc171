/**
 * The application root's session duties: the main window follows its store
 * with the session writer; every window handles its close request.
 */
import { useEffect } from "react";
import { flushTexts } from "../documents/pendingTexts";
import { isMainWindow, listenWindow } from "../host/bridge";
import { connection } from "../host/transport";
import { useDocumentStore } from "../store";
import { attachSessionWriter } from "./afterSave";
import { createCloseHandler } from "./closeWindow";
import { sessionInkKeeper } from "./inkKeeper";
import { writeSessionFile } from "./sessionFile";
import { noteWriteOutcome } from "./sessionNotices";
import { createSessionText } from "./sessionText";
import { createSessionWriter, type SessionWriter } from "./sessionWriter";
import { settleUnsavedTabs } from "./settleUnsaved";
import { forgetRestoredWindowTabs, keepWindowTabs } from "./windowTabs";

/** The store with every editor text delivered: what a session or a close must see. */
function currentState() {
  flushTexts();
  return useDocumentStore.getState();
}

function mainWindowWriter(): SessionWriter {
  const text = createSessionText();
  return createSessionWriter({
    getState: currentState,
    subscribe: (listener) => useDocumentStore.subscribe(listener),
    keepInk: (tabs) => sessionInkKeeper.keep(tabs),
    build: (state) => text.build(state),
    write: writeSessionFile,
    outcome: noteWriteOutcome,
  });
}

export function useSession(ready: boolean): void {
  useEffect(() => {
    if (!ready) return;
    const writer = isMainWindow ? mainWindowWriter() : null;
    const stopWriting = writer?.start();
    if (writer) {
      attachSessionWriter(writer);
      // Other windows' kept tabs are let go once this session holds them.
      if (currentState().settings.restoreSession)
        writer
          .flush()
          .then(forgetRestoredWindowTabs)
          .catch((error: unknown) =>
            console.error("Failed to save session", error),
          );
    }
    const keeper = isMainWindow
      ? null
      : keepWindowTabs(
          connection.label,
          () => currentState().tabs,
          (listener) => useDocumentStore.subscribe(listener),
        );
    const stopClose = listenWindow(
      "quillory:close-requested",
      createCloseHandler({
        getState: currentState,
        writer,
        ...(keeper && {
          settleUnsaved: async () => {
            const settled = await settleUnsavedTabs(useDocumentStore);
            if (settled) await keeper.flush();
            return settled;
          },
        }),
      }),
    );
    return () => {
      stopWriting?.();
      if (writer) attachSessionWriter(null);
      keeper?.stop();
      stopClose();
    };
  }, [ready]);
}
