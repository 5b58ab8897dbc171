/** The application root's autosave timer: every `autosaveMinutes` while ready and enabled. */
import { useEffect } from "react";
import { useDocumentStore } from "../store";

export function useAutosaveTimer(): void {
  const ready = useDocumentStore((state) => state.ready);
  const enabled = useDocumentStore((state) => state.settings.autosaveEnabled);
  const minutes = useDocumentStore((state) => state.settings.autosaveMinutes);

  useEffect(() => {
    if (!ready || !enabled) return;
    const timer = setInterval(() => {
      void useDocumentStore.getState().autosaveTabs();
    }, minutes * 60_000);
    return () => clearInterval(timer);
  }, [ready, enabled, minutes]);
}
