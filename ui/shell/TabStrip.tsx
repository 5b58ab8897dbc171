/**
 * The tab strip: one tab per open document in store order. A tab activates on
 * click, closes with its close button or a middle press (asking first when it
 * has unsaved changes), and the arrow keys move among the tabs.
 */
import type { KeyboardEvent, MouseEvent } from "react";
import { askToReload } from "./documents/diskChanges";
import { showError } from "../controls/messages";
import { isDirty, type TabRecord } from "./documents/tabRecord";
import { TabIcon } from "./TabIcon";
import "../styles/tabs.css";
import { useDocumentStore } from "./store";

function focusTab(id: string) {
  requestAnimationFrame(() =>
    document
      .querySelector<HTMLElement>(`.qy-tab[data-tab-id="${CSS.escape(id)}"]`)
      ?.focus(),
  );
}

/** The way out for a tab whose file changed on disk: reload it, or keep the changes. */
async function settleChangedOnDisk(tab: TabRecord) {
  if (!(await askToReload(tab))) return;
  try {
    await useDocumentStore.getState().reloadTab(tab.id);
  } catch (error) {
    void showError("Could not reload", error);
  }
}

function tabLabel(tab: TabRecord, dirty: boolean): string {
  const notes = [
    dirty && "unsaved changes",
    tab.changedOnDisk === true && "changed on disk",
  ].filter(Boolean);
  return [tab.title, ...notes].join(", ");
}

function Tab({
  tab,
  active,
  index,
  count,
}: {
  tab: TabRecord;
  active: boolean;
  index: number;
  count: number;
}) {
  const dirty = isDirty(tab);
  const saving = useDocumentStore((state) => state.savingTabs[tab.id]);
  const saved = useDocumentStore((state) => state.savedTabs[tab.id]);
  const { setActive, attemptCloseTab } = useDocumentStore.getState();

  const onMouseDown = (event: MouseEvent) => {
    if (event.button === 1) {
      event.preventDefault();
      attemptCloseTab(tab.id);
    }
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const tabs = useDocumentStore.getState().tabs;
    const targets: Record<string, number> = {
      ArrowRight: (index + 1) % count,
      ArrowLeft: (index - 1 + count) % count,
      Home: 0,
      End: count - 1,
    };
    const target = targets[event.key];
    if (target !== undefined) {
      event.preventDefault();
      const id = tabs[target]?.id;
      if (id) {
        setActive(id);
        focusTab(id);
      }
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      setActive(tab.id);
    }
  };

  return (
    <div
      className={`qy-tab${active ? " active" : ""}`}
      role="tab"
      aria-selected={active}
      aria-label={tabLabel(tab, dirty)}
      title={tab.path ?? tab.title}
      tabIndex={active ? 0 : -1}
      data-tab-id={tab.id}
      data-saving={saving === undefined ? undefined : ""}
      onClick={() => setActive(tab.id)}
      onMouseDown={onMouseDown}
      onKeyDown={onKeyDown}
    >
      <TabIcon tab={tab} />
      <span className="qy-tab-title">
        <span className="qy-tab-title-text">{tab.title}</span>
      </span>
      {tab.changedOnDisk === true && (
        <button
          type="button"
          className="qy-tab-changed"
          title="Changed on disk by another program: reload or keep your changes"
          aria-label={`${tab.title} changed on disk`}
          tabIndex={-1}
          onMouseDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            void settleChangedOnDisk(tab);
          }}
        >
          !
        </button>
      )}
      {dirty && <span className="qy-tab-dot" aria-hidden="true" />}
      {saving !== undefined && (
        <span className={`qy-save-bar${saving ? "" : " done"}`} />
      )}
      {!dirty && saved !== undefined && (
        <span
          className={`qy-tab-saved${saved === "hide" ? " out" : ""}`}
          aria-hidden="true"
        >
          ✓
        </span>
      )}
      <button
        type="button"
        className="qy-tab-close"
        title="Close"
        aria-label={`Close ${tab.title}`}
        tabIndex={-1}
        onMouseDown={(event) => event.stopPropagation()}
        onClick={(event) => {
          event.stopPropagation();
          attemptCloseTab(tab.id);
        }}
      >
        ×
      </button>
    </div>
  );
}

export function TabStrip() {
  const tabs = useDocumentStore((state) => state.tabs);
  const activeId = useDocumentStore((state) => state.activeId);
  const newTab = (event: MouseEvent) => {
    const { newTab: create } = useDocumentStore.getState();
    create(event.shiftKey ? "md" : undefined);
  };

  return (
    <div className="qy-tabbar" data-window-drag="">
      <div
        className="qy-tabstrip"
        role="tablist"
        aria-label="Open documents"
        data-window-drag=""
      >
        {tabs.map((tab, index) => (
          <Tab
            key={tab.id}
            tab={tab}
            active={tab.id === activeId}
            index={index}
            count={tabs.length}
          />
        ))}
      </div>
      <button
        type="button"
        className="qy-tab-new"
        title="New tab (Shift+click for Markdown)"
        aria-label="New tab"
        onClick={newTab}
      >
        +
      </button>
    </div>
  );
}
