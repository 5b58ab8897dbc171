/** The items of the tab context menu and of the new-tab menu. */
import type { MenuItem } from "../../controls/Menu";
import { CODE_LANGUAGES } from "../../editor/codeLanguages";
import { revealPath } from "../host/bridge";
import { newCanvas } from "../menus/menuActions";
import { canSplitIn, currentPaneSet } from "../documents/tabList";
import type { TabRecord } from "../documents/tabRecord";
import { useDocumentStore } from "../store";
import { FileKindIcon } from "../TabIcon";
import { openSplitPicker } from "./splitPicker";

const SEP: MenuItem = { sep: true };

function logFailure(message: string) {
  return (reason: unknown) => console.error(message, reason);
}

/** The tabs that can join the current pane set. */
export function splitCandidates(): TabRecord[] {
  const state = useDocumentStore.getState();
  return state.tabs.filter((tab) => canSplitIn(state, tab.id));
}

/** `order` is the strip's display order. */
export function tabContextItems(
  tab: TabRecord,
  order: readonly string[],
): MenuItem[] {
  const store = useDocumentStore.getState();
  const index = order.indexOf(tab.id);
  const path = tab.path;
  const split: MenuItem =
    tab.id === store.activeId
      ? {
          label: "New Split Tab",
          action: openSplitPicker,
          disabled:
            currentPaneSet(store).length === 0 ||
            splitCandidates().length === 0,
        }
      : {
          label: "Split Tab with Current Tab",
          action: () =>
            useDocumentStore
              .getState()
              .splitTab(
                tab.id,
                currentPaneSet(useDocumentStore.getState()).length,
              ),
          disabled: !canSplitIn(store, tab.id),
        };
  const moveTo = (target: string | undefined) => () => {
    if (target) useDocumentStore.getState().moveTab(tab.id, target);
  };
  return [
    split,
    SEP,
    {
      label: "Move Left",
      action: moveTo(order[index - 1]),
      disabled: index <= 0,
    },
    {
      label: "Move Right",
      action: moveTo(order[index + 1]),
      disabled: index < 0 || index >= order.length - 1,
    },
    SEP,
    {
      label: "Copy Path",
      disabled: path === null,
      action: () => {
        if (path)
          navigator.clipboard
            .writeText(path)
            .catch(logFailure("Failed to copy path"));
      },
    },
    {
      label: "Show in Folder",
      disabled: path === null,
      action: () => {
        if (path) revealPath(path).catch(logFailure("Failed to show file"));
      },
    },
    SEP,
    {
      label: "Close Tab",
      action: () => useDocumentStore.getState().attemptCloseTab(tab.id),
    },
  ];
}

export function newTabItems(): MenuItem[] {
  const store = () => useDocumentStore.getState();
  return [
    { label: "Markdown (.md)", action: () => store().newTab("md") },
    { label: "Text (.txt)", action: () => store().newTab("txt") },
    { label: "Canvas (.pdf)", action: newCanvas },
    { label: "PDF Builder", action: () => store().newPdfBuilderTab() },
    {
      label: "Code File",
      items: CODE_LANGUAGES.map((language) => ({
        label: language.label,
        icon: <FileKindIcon kind="code" />,
        action: () => store().newTab("code", language.id),
      })),
    },
  ];
}
