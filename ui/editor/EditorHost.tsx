/** The scroll container of one Markdown or text tab and the editor view inside it. */
import { EditorView } from "@codemirror/view";
import { useEffect, useRef, type CSSProperties } from "react";
import type { Settings } from "../settings/defaults";
import {
  flushTexts,
  IMMEDIATE_LIMIT,
  queueText,
} from "../shell/documents/pendingTexts";
import type { TabRecord } from "../shell/documents/tabRecord";
import { motionReduced } from "../controls/motion";
import { releaseActiveEditor, setActiveEditor } from "./activeEditor";
import { createEditorState, type EditorOptions } from "./createEditor";
import { dropClosedEditors, keepEditor, takeEditor } from "./editorCache";
import { editorStyleVariables } from "./editorTheme";
import { useOutsideText } from "./outsideText";
import type { ImagePicker } from "./formattingKeys";
import type { LinkOpeners } from "./previewClicks";
import { guardedDispatch } from "./previewGuard";
import { switchPageView } from "./pageView/pageView";
import { flushZoom } from "../shell/workspace/zoom";

export interface EditorHostProps {
  readonly tab: TabRecord;
  readonly active: boolean;
  readonly epoch: number;
  readonly settings: Settings;
  readonly openIds: ReadonlySet<string>;
  readonly updateContent: (id: string, text: string) => void;
  readonly openers: Omit<LinkOpeners, "docPath">;
  readonly pickImage: ImagePicker;
  /** Shows the note as plain source whatever its mode (after a fault). */
  readonly plain?: boolean;
}

interface HostRefs {
  readonly latest: { readonly current: EditorHostProps };
  readonly emitted: { current: string };
}

/**
 * The host that shows each tab now. A cached editor state outlives the host
 * that built it, so its listeners reach the tab's current host through here.
 */
const hostsByTab = new Map<string, HostRefs>();

function reportChange(tabId: string, read: () => string, length: number) {
  const host = hostsByTab.get(tabId);
  if (!host) return;
  const record = host.latest.current.tab;
  queueText(
    tabId,
    read,
    (text) => {
      const current = hostsByTab.get(tabId) ?? host;
      current.emitted.current = text;
      current.latest.current.updateContent(tabId, text);
    },
    // A saved-looking record, or a text that may be back to the saved one,
    // must show its new state at once.
    length <= IMMEDIATE_LIMIT ||
      record.content === record.savedContent ||
      length === record.savedContent.length,
  );
}

export function EditorHost(props: EditorHostProps) {
  const { tab, active, epoch, settings } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  // The text this editor last reported; the store echoing it back is no outside change.
  const emitted = useRef<string>(tab.content);
  const latest = useRef(props);
  latest.current = props;
  const raw = tab.format === "txt" || tab.sourceMode || props.plain === true;

  useEffect(() => {
    const parent = hostRef.current;
    const scroller = scrollRef.current;
    if (!parent || !scroller) return;
    const current = latest.current;
    dropClosedEditors(current.openIds);
    const refs: HostRefs = { latest, emitted };
    hostsByTab.set(tab.id, refs);
    const tabId = tab.id;
    const options: EditorOptions = {
      tabId,
      raw,
      markdown: tab.format === "md",
      settings: current.settings,
      onChange: (read, length) => reportChange(tabId, read, length),
      openers: {
        ...current.openers,
        docPath: () => (hostsByTab.get(tabId) ?? refs).latest.current.tab.path,
      },
      pickImage: current.pickImage,
    };
    const content = current.tab.content;
    const cached = takeEditor(tab.id, epoch, raw, content);
    emitted.current = content;
    let view: EditorView;
    try {
      view = new EditorView({
        parent,
        state: cached?.state ?? createEditorState(content, options),
        dispatchTransactions: guardedDispatch,
      });
    } catch (error) {
      // The editor boundary around this host takes over; leave nothing half built.
      if (hostsByTab.get(tabId) === refs) hostsByTab.delete(tabId);
      parent.replaceChildren();
      throw error;
    }
    viewRef.current = view;
    const markScrolled = () => {
      if (view.scrollDOM.scrollTop > 0) scroller.dataset.scrolled = "true";
      else delete scroller.dataset.scrolled;
    };
    view.scrollDOM.addEventListener("scroll", markScrolled, { passive: true });
    if (cached) {
      const top = cached.scrollTop;
      requestAnimationFrame(() => (view.scrollDOM.scrollTop = top));
    }
    return () => {
      view.scrollDOM.removeEventListener("scroll", markScrolled);
      flushTexts(tab.id);
      flushZoom();
      keepEditor(tab.id, {
        state: view.state,
        scrollTop: view.scrollDOM.scrollTop,
        epoch,
        raw,
        content: emitted.current,
      });
      if (hostsByTab.get(tab.id) === refs) hostsByTab.delete(tab.id);
      releaseActiveEditor(view);
      view.destroy();
      viewRef.current = null;
    };
  }, [tab.id, epoch, raw]);

  useEffect(() => {
    const view = viewRef.current;
    if (view && active) {
      setActiveEditor(view);
      view.focus();
    }
  }, [active, tab.id, epoch, raw]);

  useEffect(() => {
    const view = viewRef.current;
    if (view) switchPageView(view, settings.pageView);
  }, [settings.pageView, tab.id, epoch, raw]);

  useOutsideText(viewRef, emitted, tab.id, tab.content);

  const style = editorStyleVariables(
    settings,
    motionReduced(),
  ) as CSSProperties;
  return (
    <div
      ref={scrollRef}
      className="qy-editor-scroll"
      data-active={active ? "true" : undefined}
      style={style}
    >
      <div ref={hostRef} className="qy-editor-host" />
    </div>
  );
}
