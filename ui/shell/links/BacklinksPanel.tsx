/**
 * The sidebar's Wikilinks tab: the documents that link to the active one,
 * from the open folder first, then from the link index.
 */
import { EditorView } from "@codemirror/view";
import { useEffect, useRef, useState } from "react";
import { pageMatchIn } from "../../editor/wikilinks/workspace";
import { tabEditor } from "../../editor/tabEditors";
import {
  isWorkspaceFile,
  loadWorkspace,
  reloadWorkspace,
  workspace,
  type WorkspaceFile,
} from "../../editor/wikilinks/workspace";
import { samePath } from "../../editor/wikilinks/wikilinkPaths";
import type { TabRecord } from "../documents/tabRecord";
import { openFolderDialog } from "../host/bridge";
import { useDocumentStore } from "../store";
import {
  backlinksIn,
  indexBacklinks,
  type Backlink,
  type PageMatch,
} from "./backlinks";
import { useWorkspace } from "./useWorkspace";

/** Quiet time after a change before the backlinks are collected again. */
const COLLECT_DELAY_MS = 300;

function openTextOf(tabs: readonly TabRecord[]) {
  return (path: string) =>
    tabs.find((tab) => tab.path !== null && samePath(tab.path, path))?.content;
}

/** Backlinks per source, kept while its text, the target and the workspace stay the same. */
const perSource = new Map<
  string,
  {
    text: string;
    path: string;
    files: readonly WorkspaceFile[];
    links: Backlink[];
  }
>();

function workspaceBacklinks(
  files: readonly WorkspaceFile[],
  tabs: readonly TabRecord[],
  path: string,
  match: PageMatch,
): Backlink[] {
  const openText = openTextOf(tabs);
  return files.flatMap((file) => {
    const text = openText(file.path) ?? file.content;
    const kept = perSource.get(file.path);
    if (
      kept &&
      kept.text === text &&
      kept.path === path &&
      kept.files === files
    )
      return kept.links;
    const links = backlinksIn(file.path, text, path, match);
    perSource.set(file.path, { text, path, files, links });
    return links;
  });
}

async function goToBacklink(link: Backlink) {
  const store = useDocumentStore.getState();
  await store.openPaths([link.source], { showFailures: true });
  const tab = useDocumentStore
    .getState()
    .tabs.find((t) => t.path !== null && samePath(t.path, link.source));
  if (!tab) return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      const view = tabEditor(tab.id);
      if (!view) return;
      const at = Math.min(link.at, view.state.doc.length);
      const line = view.state.doc.lineAt(at);
      view.dispatch({
        selection: { anchor: line.to },
        effects: EditorView.scrollIntoView(line.to, { y: "center" }),
        userEvent: "select",
      });
      view.focus();
    }),
  );
}

function BacklinkList({ links }: { readonly links: readonly Backlink[] }) {
  return (
    <ul className="qy-backlinks">
      {links.map((link) => (
        <li key={`${link.source}:${link.at}`}>
          <button
            type="button"
            className="qy-backlink"
            title={link.source}
            onClick={() => void goToBacklink(link)}
          >
            <strong>{link.fileName}</strong>
            <span>{link.context}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function BacklinksPanel({
  tab,
}: {
  readonly tab: TabRecord | undefined;
}) {
  const ws = useWorkspace();
  const tabs = useDocumentStore((state) => state.tabs);
  const path = tab?.path ?? null;
  const [fromIndex, setFromIndex] = useState<Backlink[]>([]);
  const [fromWorkspace, setFromWorkspace] = useState<Backlink[]>([]);
  const tabsRef = useRef(tabs);
  tabsRef.current = tabs;

  // Shown: the workspace is read again.
  useEffect(() => {
    void reloadWorkspace();
  }, []);

  useEffect(() => {
    setFromIndex([]);
    if (path === null) return;
    let live = true;
    const timer = setTimeout(() => {
      const match = pageMatchIn(workspace().files, workspace().folder);
      void indexBacklinks(
        path,
        isWorkspaceFile,
        openTextOf(tabsRef.current),
        match,
      ).then((links) => {
        if (live) setFromIndex(links);
      });
    }, COLLECT_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [path, ws.folder]);

  useEffect(() => {
    if (path === null) return setFromWorkspace([]);
    const timer = setTimeout(() => {
      const match = pageMatchIn(ws.files, ws.folder);
      setFromWorkspace(workspaceBacklinks(ws.files, tabs, path, match));
    }, 0);
    return () => clearTimeout(timer);
  }, [path, ws.files, ws.folder, tabs]);

  const links = [...fromWorkspace, ...fromIndex];
  const openFolder = async () => {
    const folder = await openFolderDialog().catch(() => null);
    if (folder) await loadWorkspace(folder);
  };

  return (
    <div className="qy-backlink-panel">
      <div className="qy-backlink-bar">
        <button
          type="button"
          className="qy-backlink-action"
          disabled={ws.loading}
          onClick={() => void reloadWorkspace()}
        >
          {ws.loading ? "Refreshing…" : "Refresh"}
        </button>
        {ws.folder === null && (
          <button
            type="button"
            className="qy-backlink-action"
            onClick={() => void openFolder()}
          >
            Open folder…
          </button>
        )}
      </div>
      {ws.error !== "" && (
        <p className="qy-backlink-error" role="alert">
          {ws.error}
        </p>
      )}
      {path === null ? (
        <p className="qy-sidebar-empty">Save this document to see backlinks</p>
      ) : links.length === 0 ? (
        <p className="qy-sidebar-empty">No backlinks in the open folder</p>
      ) : (
        <BacklinkList links={links} />
      )}
    </div>
  );
}
