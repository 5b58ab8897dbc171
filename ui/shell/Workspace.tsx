/** The document area: the editor of each shown Markdown, text or code tab. */
import { lazy, Suspense, useMemo, useRef } from "react";
import { EditorBoundary } from "../editor/EditorBoundary";
import { EditorHost } from "../editor/EditorHost";
import { GoToLineDialog } from "../editor/GoToLineDialog";
import { useEditorSwipe } from "./editorSwipe";
import { openImageFileDialog, openUrl } from "./host/bridge";
import { useDocumentStore } from "./store";
import "../styles/editor.css";
import "../styles/code.css";

// Code tabs load their editor on first use: start-up does not pay for it.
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

export function Workspace() {
  const tabs = useDocumentStore((state) => state.tabs);
  const activeId = useDocumentStore((state) => state.activeId);
  const panes = useDocumentStore((state) => state.panes);
  const epoch = useDocumentStore((state) => state.editorEpoch);
  const settings = useDocumentStore((state) => state.settings);
  const updateContent = useDocumentStore((state) => state.updateContent);
  const order = useMemo(() => tabs.map((tab) => tab.id), [tabs]);
  const openIds = useMemo(() => new Set(order), [order]);
  const shownIds = useMemo(
    () => (panes.length > 0 ? panes : activeId ? [activeId] : []),
    [panes, activeId],
  );
  const surface = useRef<HTMLDivElement>(null);
  useEditorSwipe(surface, activeId, order, shownIds);

  return (
    <main className="qy-doc-surface qy-main">
      <div ref={surface} className="qy-preview-surface">
        {shownIds.map((id) => {
          const tab = tabs.find((candidate) => candidate.id === id);
          if (tab?.format === "code")
            return (
              <Suspense key={id} fallback={<div className="qy-pane-empty" />}>
                <CodeEditorHost
                  tab={tab}
                  active={id === activeId}
                  epoch={epoch}
                  settings={settings}
                  updateContent={updateContent}
                />
              </Suspense>
            );
          if (!tab || (tab.format !== "md" && tab.format !== "txt"))
            return <div key={id} className="qy-pane-empty" />;
          return (
            <EditorBoundary
              key={id}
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
        })}
      </div>
      <GoToLineDialog />
    </main>
  );
}
