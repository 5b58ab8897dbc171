/**
 * "New split tab": the tabs that can join the current panes, as a column
 * beside them. Choosing one splits it in; it closes by itself when nothing
 * is left to choose or another tab becomes active.
 */
import { useEffect, useRef } from "react";
import { Icon } from "../../controls/icons";
import { canSplitIn, currentPaneSet } from "../documents/tabList";
import { useDocumentStore } from "../store";
import { TabIcon } from "../TabIcon";
import { closeSplitPicker } from "../tabs/splitPicker";

export function SplitPicker({ columns }: { readonly columns: number }) {
  const tabs = useDocumentStore((state) => state.tabs);
  const activeId = useDocumentStore((state) => state.activeId);
  const panes = useDocumentStore((state) => state.panes);
  const state = { tabs, activeId, panes, paneSizes: [] };
  const candidates = tabs.filter((tab) => canSplitIn(state, tab.id));
  const openedFor = useRef(activeId);

  useEffect(() => {
    if (candidates.length === 0 || activeId !== openedFor.current)
      closeSplitPicker();
  }, [candidates.length, activeId]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      closeSplitPicker();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <aside
      className="qy-split-picker"
      aria-label="New split tab"
      style={{ flex: `0 0 calc(${100 / columns}% - 24px)` }}
    >
      <header>
        <span>New split tab</span>
        <button
          type="button"
          title="Close split picker"
          aria-label="Close split picker"
          onClick={closeSplitPicker}
        >
          <Icon name="close" />
        </button>
      </header>
      <ul>
        {candidates.map((tab) => (
          <li key={tab.id}>
            <button
              type="button"
              onClick={() => {
                const store = useDocumentStore.getState();
                closeSplitPicker();
                store.splitTab(tab.id, currentPaneSet(store).length);
              }}
            >
              <TabIcon tab={tab} />
              <span className="qy-split-picker-title">{tab.title}</span>
              <span className="qy-split-picker-path">
                {tab.path ?? "Unsaved"}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </aside>
  );
}
