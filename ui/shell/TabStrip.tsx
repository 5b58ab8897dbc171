/**
 * The tab strip: one tab per open document in store order, the split
 * view's tabs drawn together as one group. A tab activates on release of a
 * press that did not move, is dragged to reorder, to split or to another
 * window, closes with its close button or a middle press (asking first when
 * it has unsaved changes); a double click renames its file, a right click
 * opens its menu, and the arrow keys move among the tabs.
 */
import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEvent,
  type RefObject,
} from "react";
import { Menu } from "../controls/Menu";
import { motionReduced } from "../controls/motion";
import { shiftOf } from "./tabs/dragGeometry";
import { RenameDialog } from "./tabs/RenameDialog";
import { newTabItems, tabContextItems } from "./tabs/tabMenus";
import { scrollTitle } from "./tabs/titleScroll";
import { useTabDrag, type DragView } from "./tabs/useTabDrag";
import { askToReload } from "./documents/diskChanges";
import { showError } from "../controls/messages";
import { isDirty, type TabRecord } from "./documents/tabRecord";
import { TabIcon } from "./TabIcon";
import "../styles/tabs.css";
import "../styles/tabstrip.css";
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

/** The strip's order: store order, the split view's tabs together in pane order. */
export function displayOrder(
  tabs: readonly TabRecord[],
  panes: readonly string[],
): TabRecord[] {
  if (panes.length < 2) return [...tabs];
  const inGroup = new Set(panes);
  const first = tabs.findIndex((tab) => inGroup.has(tab.id));
  const rest = tabs.filter((tab) => !inGroup.has(tab.id));
  const group = panes
    .map((id) => tabs.find((tab) => tab.id === id))
    .filter((tab): tab is TabRecord => tab !== undefined);
  const before = tabs.slice(0, first).filter((tab) => !inGroup.has(tab.id));
  return [...before, ...group, ...rest.slice(before.length)];
}

/** The transform of a tab while another (or it) is dragged. */
function dragStyle(view: DragView | null, id: string, index: number) {
  if (!view) return undefined;
  if (view.id === id)
    return { transform: `translate(${view.dx}px, ${view.dy}px)`, zIndex: 2 };
  // A detached tab leaves a gap the others close: as if it moved to the end.
  const target = view.detached ? Number.MAX_SAFE_INTEGER : view.target;
  const shift = view.detached
    ? index > view.from
      ? -view.slotWidth
      : 0
    : shiftOf(index, view.from, target, view.slotWidth);
  return shift === 0 ? undefined : { transform: `translateX(${shift}px)` };
}

interface TabProps {
  readonly tab: TabRecord;
  readonly active: boolean;
  readonly index: number;
  readonly order: readonly string[];
  readonly view: DragView | null;
  readonly renaming: boolean;
  onPress(event: PointerEvent<HTMLElement>, tab: TabRecord): void;
  onRename(tab: TabRecord): void;
  onMenu(tab: TabRecord, at: { x: number; y: number }): void;
}

function Tab({
  tab,
  active,
  index,
  order,
  view,
  renaming,
  onPress,
  onRename,
  onMenu,
}: TabProps) {
  const dirty = isDirty(tab);
  const saving = useDocumentStore((state) => state.savingTabs[tab.id]);
  const saved = useDocumentStore((state) => state.savedTabs[tab.id]);
  const { setActive, attemptCloseTab } = useDocumentStore.getState();
  const count = order.length;
  const dragged = view?.id === tab.id && view !== null;
  const stopTitle = useRef<(() => void) | null>(null);
  const endTitleScroll = () => {
    stopTitle.current?.();
    stopTitle.current = null;
  };
  useEffect(() => endTitleScroll, []);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button === 1) {
      event.preventDefault();
      if (!renaming) attemptCloseTab(tab.id);
    }
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const targets: Record<string, number> = {
      ArrowRight: (index + 1) % count,
      ArrowLeft: (index - 1 + count) % count,
      Home: 0,
      End: count - 1,
    };
    const target = targets[event.key];
    if (target !== undefined) {
      event.preventDefault();
      const id = order[target];
      if (id) {
        setActive(id);
        focusTab(id);
      }
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      setActive(tab.id);
    }
  };

  const classes = [
    "qy-tab",
    active && "active",
    dragged && "qy-tab-drag",
    dragged && view.detached && "qy-tab-detached",
    dragged && view.settling && "qy-tab-settling",
  ].filter(Boolean);
  return (
    <div
      className={classes.join(" ")}
      role="tab"
      aria-selected={active}
      aria-label={tabLabel(tab, dirty)}
      title={tab.path ?? tab.title}
      tabIndex={active ? 0 : -1}
      data-tab-id={tab.id}
      data-saving={saving === undefined ? undefined : ""}
      style={dragStyle(view, tab.id, index)}
      onPointerDown={(event) => {
        if (!renaming) onPress(event, tab);
      }}
      onMouseDown={onMouseDown}
      onPointerEnter={(event) => {
        endTitleScroll();
        stopTitle.current = scrollTitle(event.currentTarget);
      }}
      onPointerLeave={endTitleScroll}
      onDoubleClick={(event) => {
        if (event.button === 0 && !(event.target as Element).closest("button"))
          onRename(tab);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        if (!renaming) onMenu(tab, { x: event.clientX, y: event.clientY });
      }}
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

/** Untitled tabs are saved under a name instead; one Save As at a time. */
let savingAs = false;

function renameOrSaveAs(tab: TabRecord, openRename: (id: string) => void) {
  const store = useDocumentStore.getState();
  if (store.confirmCloseId !== null) return;
  if (tab.path !== null) return openRename(tab.id);
  if (savingAs) return;
  savingAs = true;
  store
    .saveTabAs(tab.id)
    .catch((error: unknown) => console.error("Save As failed", error))
    .finally(() => {
      savingAs = false;
    });
}

interface IndicatorBox {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
  readonly animate: boolean;
}

/**
 * Where the indicator behind the active tab (or its split group) goes. It
 * glides there, except when it first appears, right after the strip lost a
 * tab, and during and right after a drag.
 */
function useIndicator(
  strip: RefObject<HTMLElement | null>,
  activeId: string | null,
  order: readonly string[],
  dragging: boolean,
): IndicatorBox | null {
  const [box, setBox] = useState<IndicatorBox | null>(null);
  const seen = useRef({ count: order.length, dragging });
  useLayoutEffect(() => {
    const before = seen.current;
    seen.current = { count: order.length, dragging };
    const host = strip.current;
    const active = host?.querySelector<HTMLElement>(".qy-tab.active");
    const target = active?.closest<HTMLElement>(".qy-tab-group") ?? active;
    if (!target) return setBox(null);
    const still = !dragging && !before.dragging && order.length >= before.count;
    setBox((last) => ({
      left: target.offsetLeft,
      top: target.offsetTop,
      width: target.offsetWidth,
      height: target.offsetHeight,
      animate: last !== null && still,
    }));
  }, [strip, activeId, order, dragging]);
  return box;
}

/** The strip can scroll this way by more than a pixel. */
function scrollable(strip: HTMLElement | null) {
  if (!strip) return { left: false, right: false };
  const rest = strip.scrollWidth - strip.clientWidth - strip.scrollLeft;
  return { left: strip.scrollLeft > 1, right: rest > 1 };
}

const SCROLL_STEP_PX = 152;

/** Scrolls smoothly unless motion is reduced (or the engine cannot). */
function scrollStripTo(strip: HTMLElement, left: number) {
  if (typeof strip.scrollTo !== "function") {
    strip.scrollLeft = left;
    return;
  }
  strip.scrollTo({ left, behavior: motionReduced() ? "auto" : "smooth" });
}
/** The active tab stays at least this far inside the visible part. */
const KEEP_VISIBLE_PX = 34;

function NewTabButton() {
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const open = () => {
      const box = button.current?.getBoundingClientRect();
      if (box) setMenuAt({ x: box.left, y: box.bottom + 4 });
    };
    const onOpen = () => {
      const store = useDocumentStore.getState();
      if (!store.ui.settingsOpen) return open();
      store.setUI("settingsOpen", false);
      setTimeout(open, motionReduced() ? 0 : 150);
    };
    window.addEventListener("qy-open-new-tab-menu", onOpen);
    return () => window.removeEventListener("qy-open-new-tab-menu", onOpen);
  }, []);

  return (
    <>
      <button
        ref={button}
        type="button"
        className="qy-tab-new"
        title="New tab (Shift+click for Markdown)"
        aria-label="New tab"
        aria-haspopup="menu"
        aria-expanded={menuAt !== null}
        onMouseDown={(event) => {
          // The menu's own outside-press handling would reopen it otherwise.
          if (menuAt !== null) event.preventDefault();
        }}
        onClick={(event) => {
          if (event.shiftKey) {
            setMenuAt(null);
            return useDocumentStore.getState().newTab("md");
          }
          const box = event.currentTarget.getBoundingClientRect();
          setMenuAt((open) =>
            open ? null : { x: box.left, y: box.bottom + 4 },
          );
        }}
      >
        +
      </button>
      {menuAt && (
        <Menu
          items={newTabItems()}
          at={menuAt}
          digits
          keyboard
          className="qy-new-tab-menu"
          label="New tab"
          owner={button}
          onClose={() => setMenuAt(null)}
        />
      )}
    </>
  );
}

function TabContextMenu({
  tab,
  at,
  order,
  onClose,
}: {
  readonly tab: TabRecord;
  readonly at: { x: number; y: number };
  readonly order: readonly string[];
  readonly onClose: () => void;
}) {
  useEffect(() => {
    window.addEventListener("resize", onClose);
    window.addEventListener("blur", onClose);
    return () => {
      window.removeEventListener("resize", onClose);
      window.removeEventListener("blur", onClose);
    };
  }, [onClose]);
  return (
    <Menu
      items={tabContextItems(tab, order)}
      at={at}
      flip
      keyboard
      className="qy-ctx qy-tab-menu"
      label={`${tab.title} tab`}
      onClose={onClose}
    />
  );
}

export function TabStrip() {
  const tabs = useDocumentStore((state) => state.tabs);
  const panes = useDocumentStore((state) => state.panes);
  const activeId = useDocumentStore((state) => state.activeId);
  const confirmCloseId = useDocumentStore((state) => state.confirmCloseId);
  const strip = useRef<HTMLDivElement>(null);
  const { view, begin } = useTabDrag(strip);
  const [renameId, setRenameId] = useState<string | null>(null);
  const [menu, setMenu] = useState<{
    id: string;
    at: { x: number; y: number };
  } | null>(null);
  const [edges, setEdges] = useState({ left: false, right: false });

  const shown = useMemo(() => displayOrder(tabs, panes), [tabs, panes]);
  const order = useMemo(() => shown.map((tab) => tab.id), [shown]);
  const indicator = useIndicator(strip, activeId, order, view !== null);
  const group = panes.length >= 2 ? new Set(panes) : null;
  const menuTab = menu ? tabs.find((tab) => tab.id === menu.id) : undefined;

  // A close confirmation takes over: the rename dialog gives way.
  useEffect(() => {
    if (confirmCloseId !== null) setRenameId(null);
  }, [confirmCloseId]);
  useEffect(() => {
    if (renameId !== null && !tabs.some((tab) => tab.id === renameId))
      setRenameId(null);
  }, [tabs, renameId]);

  // Keep the active tab in view and the scroll arrows current.
  useEffect(() => {
    const host = strip.current;
    if (!host) return;
    const tab = host.querySelector<HTMLElement>(".qy-tab.active");
    if (tab && !view) {
      const left = tab.offsetLeft - KEEP_VISIBLE_PX;
      const right = tab.offsetLeft + tab.offsetWidth + KEEP_VISIBLE_PX;
      if (left < host.scrollLeft) scrollStripTo(host, left);
      else if (right > host.scrollLeft + host.clientWidth)
        scrollStripTo(host, right - host.clientWidth);
    }
    setEdges(scrollable(host));
  }, [activeId, order, view]);

  const scrollBy = (delta: number) => {
    if (strip.current)
      scrollStripTo(strip.current, strip.current.scrollLeft + delta);
  };

  const groupStart = group ? order.findIndex((id) => group.has(id)) : -1;
  const items = shown.map((tab, index) => (
    <Tab
      key={tab.id}
      tab={tab}
      active={tab.id === activeId}
      index={index}
      order={order}
      view={view}
      renaming={tab.id === renameId}
      onPress={(event, pressed) => begin(event, pressed, order)}
      onRename={(pressed) => renameOrSaveAs(pressed, setRenameId)}
      onMenu={(pressed, at) => setMenu({ id: pressed.id, at })}
    />
  ));
  // The split view's tabs sit in one group where the first of them stands.
  const content =
    group && groupStart >= 0
      ? [
          ...items.slice(0, groupStart),
          <div
            key="qy-split-group"
            className="qy-tab-group"
            role="group"
            aria-label="Split view"
            data-count={panes.length}
          >
            {items.slice(groupStart, groupStart + panes.length)}
          </div>,
          ...items.slice(groupStart + panes.length),
        ]
      : items;

  return (
    <div className="qy-tabbar" data-window-drag="">
      {edges.left && (
        <button
          type="button"
          className="qy-tab-scroll left"
          aria-label="Scroll tabs left"
          title="Scroll tabs left"
          tabIndex={-1}
          onClick={() => scrollBy(-SCROLL_STEP_PX)}
        >
          ‹
        </button>
      )}
      <div
        ref={strip}
        className={`qy-tabstrip${view ? " qy-dragging" : ""}`}
        role="tablist"
        aria-label="Open documents"
        data-window-drag=""
        onScroll={() => setEdges(scrollable(strip.current))}
        onWheel={(event) => {
          if (event.deltaY !== 0 && strip.current)
            strip.current.scrollLeft += event.deltaY;
        }}
      >
        {indicator && (
          <div
            className={`qy-tab-indicator${indicator.animate ? " animate" : ""}`}
            style={{
              transform: `translate(${indicator.left}px, ${indicator.top}px)`,
              width: indicator.width,
              height: indicator.height,
            }}
            aria-hidden="true"
          />
        )}
        {content}
      </div>
      {edges.right && (
        <button
          type="button"
          className="qy-tab-scroll right"
          aria-label="Scroll tabs right"
          title="Scroll tabs right"
          tabIndex={-1}
          onClick={() => scrollBy(SCROLL_STEP_PX)}
        >
          ›
        </button>
      )}
      <NewTabButton />
      {view?.split && <SplitPreview split={view.split} />}
      {menu && menuTab && (
        <TabContextMenu
          tab={menuTab}
          at={menu.at}
          order={order}
          onClose={() => setMenu(null)}
        />
      )}
      {renameId !== null && (
        <RenameDialog tabId={renameId} onClose={() => setRenameId(null)} />
      )}
    </div>
  );
}

/** Where a detached tab would open as a pane, over the document area. */
function SplitPreview({
  split,
}: {
  readonly split: NonNullable<DragView["split"]>;
}) {
  const area = document.querySelector<HTMLElement>(".qy-preview-surface");
  if (!area) return null;
  const box = area.getBoundingClientRect();
  return (
    <div
      className="qy-split-preview show"
      style={{
        left: box.left + split.left,
        top: box.top,
        width: split.width,
        height: box.height,
      }}
      aria-hidden="true"
    />
  );
}
