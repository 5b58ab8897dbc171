/**
 * The workspace below the ribbon: the sidebar, and the document area with
 * the editor of each shown Markdown, text or code tab (one, or the split
 * view's panes), or the empty state when no document is open.
 */
import { lazy, Suspense, useMemo, useRef } from "react";
import { EditorBoundary } from "../editor/EditorBoundary";
import { EditorHost } from "../editor/EditorHost";
import { GoToLineDialog } from "../editor/GoToLineDialog";
import { EditImageDialog } from "../editor/images/EditImageDialog";
import { MarkupDock } from "../canvas/MarkupDock";
import { useEditorSwipe } from "./editorSwipe";
import { FindBar } from "./find/FindBar";
import { SplitView } from "./split/SplitView";
import { openImageFileDialog, openUrl } from "./host/bridge";
import { useDocumentStore } from "./store";
import { DockSlot } from "./workspace/DockSlot";
import { EmptyState } from "./workspace/EmptyState";
import { Sidebar } from "./workspace/Sidebar";
import { useZoomInput } from "./workspace/useZoomInput";
import "../styles/editor.css";
import "../styles/workspace.css";
import "../styles/code.css";

// Code and canvas tabs load their views on first use: start-up does not pay for them.
const CanvasView = lazy(() =>
  import("../canvas/CanvasView").then((module) => ({
    default: module.CanvasView,
  })),
);
const NewCanvasDialog = lazy(() =>
  import("../canvas/NewCanvasDialog").then((module) => ({
    default: module.NewCanvasDialog,
  })),
);
const CodeEditorHost = lazy(() =>
  import("../editor/CodeEditorHost").then((module) => ({
    default: module.CodeEditorHost,
  })),
);

const openers = {
  openDocument: (path: string) => {
    void useDocumentStore.getState().openPaths([path]);
  },
  openUrl,
};

export function Workspace({ sidebarOpen }: { readonly sidebarOpen: boolean }) {
  const tabs = useDocumentStore((state) => state.tabs);
  const activeId = useDocumentStore((state) => state.activeId);
  const panes = useDocumentStore((state) => state.panes);
  const epoch = useDocumentStore((state) => state.editorEpoch);
  const settings = useDocumentStore((state) => state.settings);
  const updateContent = useDocumentStore((state) => state.updateContent);
  const findOpen = useDocumentStore((state) => state.ui.findOpen);
  const order = useMemo(() => tabs.map((tab) => tab.id), [tabs]);
  const openIds = useMemo(() => new Set(order), [order]);
  // The panes only while the active tab is one of them.
  const shownIds = useMemo(
    () =>
      activeId !== null && panes.includes(activeId)
        ? panes
        : activeId
          ? [activeId]
          : [],
    [panes, activeId],
  );
  const canvasActive =
    tabs.find((tab) => tab.id === activeId)?.format === "canvas";
  const surface = useRef<HTMLDivElement>(null);
  useEditorSwipe(surface, activeId, order, shownIds);
  useZoomInput();

  return (
    <div className="qy-doc-surface qy-body">
      <Sidebar open={sidebarOpen} />
      <main className="qy-main">
        <div className="qy-main-row">
          <div ref={surface} className="qy-preview-surface">
            {shownIds.length === 0 && <EmptyState />}
            {shownIds.length > 0 && (
              <SplitView
                ids={shownIds}
                activeId={activeId}
                render={(id) => {
                  const tab = tabs.find((candidate) => candidate.id === id);
                  if (tab?.format === "code")
                    return (
                      <Suspense fallback={<div className="qy-pane-empty" />}>
                        <CodeEditorHost
                          tab={tab}
                          active={id === activeId}
                          epoch={epoch}
                          settings={settings}
                          updateContent={updateContent}
                        />
                      </Suspense>
                    );
                  if (tab?.format === "canvas")
                    return (
                      <Suspense fallback={<div className="qy-pane-empty" />}>
                        <CanvasView tab={tab} active={id === activeId} />
                      </Suspense>
                    );
                  if (!tab || (tab.format !== "md" && tab.format !== "txt"))
                    return <div className="qy-pane-empty" />;
                  return (
                    <EditorBoundary
                      text={tab.content}
                      resetKey={epoch}
                      render={(plain) => (
                        <EditorHost
                          tab={tab}
                          active={id === activeId}
                          epoch={epoch}
                          settings={settings}
                          openIds={openIds}
                          updateContent={updateContent}
                          openers={openers}
                          pickImage={openImageFileDialog}
                          plain={plain}
                        />
                      )}
                    />
                  );
                }}
              />
            )}
          </div>
          <DockSlot
            open={canvasActive && settings.markupPanelOpen}
            label="Canvas side panel"
          >
            <MarkupDock />
          </DockSlot>
        </div>
        <GoToLineDialog />
        {findOpen && <FindBar />}
        <EditImageDialog />
        <Suspense>
          <NewCanvasDialog />
        </Suspense>
      </main>
    </div>
  );
}
