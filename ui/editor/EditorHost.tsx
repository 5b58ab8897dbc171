/** The scroll container of one Markdown or text tab and the editor view inside it. */
import { EditorView } from "@codemirror/view";
import { useEffect, useRef, type CSSProperties } from "react";
import type { Settings } from "../settings/defaults";
import type { TabRecord } from "../shell/documents/tabRecord";
import { releaseActiveEditor, setActiveEditor } from "./activeEditor";
import { createEditorState, type EditorOptions } from "./createEditor";
import { dropClosedEditors, keepEditor, takeEditor } from "./editorCache";
import { editorStyleVariables } from "./editorTheme";
import type { ImagePicker } from "./formattingKeys";
import type { LinkOpeners } from "./previewClicks";
import { resetSelectionStats } from "./selectionStats";

export interface EditorHostProps {
  readonly tab: TabRecord;
  readonly active: boolean;
  readonly epoch: number;
  readonly settings: Settings;
  readonly openIds: ReadonlySet<string>;
  readonly updateContent: (id: string, text: string) => void;
  readonly openers: Omit<LinkOpeners, "docPath">;
  readonly pickImage: ImagePicker;
}

function prefersReducedMotion(): boolean {
  return (
    typeof matchMedia === "function" &&
    matchMedia("(prefers-reduced-motion: reduce)").matches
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
  const raw = tab.format === "txt" || tab.sourceMode;

  useEffect(() => {
    const parent = hostRef.current;
    const scroller = scrollRef.current;
    if (!parent || !scroller) return;
    const current = latest.current;
    dropClosedEditors(current.openIds);
    const options: EditorOptions = {
      tabId: tab.id,
      raw,
      markdown: tab.format === "md",
      settings: current.settings,
      onChange: (text) => {
        emitted.current = text;
        latest.current.updateContent(tab.id, text);
      },
      openers: {
        ...current.openers,
        docPath: () => latest.current.tab.path,
      },
      pickImage: current.pickImage,
    };
    const content = current.tab.content;
    const cached = takeEditor(tab.id, epoch, raw, content);
    emitted.current = content;
    const view = new EditorView({
      parent,
      state: cached?.state ?? createEditorState(content, options),
    });
    viewRef.current = view;
    resetSelectionStats(tab.id);
    if (cached) {
      const top = cached.scrollTop;
      requestAnimationFrame(() => (view.scrollDOM.scrollTop = top));
    }
    return () => {
      keepEditor(tab.id, {
        state: view.state,
        scrollTop: view.scrollDOM.scrollTop,
        epoch,
        raw,
        content: emitted.current,
      });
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

  // A text replaced from outside the editor (a reload) replaces the editor's document.
  useEffect(() => {
    const view = viewRef.current;
    if (!view || tab.content === emitted.current) return;
    emitted.current = tab.content;
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: tab.content },
    });
  }, [tab.content]);

  const style = editorStyleVariables(
    settings,
    prefersReducedMotion(),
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
