/**
 * The editor of one code tab. Unlike a note's editor it is never cached: it
 * is built with its pane and destroyed with it.
 */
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
import {
  createCodeEditorState,
  createCodeSlots,
  followCodeWrap,
  loadCodeLanguage,
  type CodeSlots,
} from "./createCodeEditor";
import { editorStyleVariables } from "./editorTheme";
import { useOutsideText } from "./outsideText";

export interface CodeEditorHostProps {
  readonly tab: TabRecord;
  readonly active: boolean;
  readonly epoch: number;
  readonly settings: Settings;
  readonly updateContent: (id: string, text: string) => void;
}

export function CodeEditorHost(props: CodeEditorHostProps) {
  const { tab, active, epoch, settings } = props;
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const slotsRef = useRef<CodeSlots | null>(null);
  // The text this editor last reported; the store echoing it back is no outside change.
  const emitted = useRef<string>(tab.content);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    const parent = hostRef.current;
    if (!parent) return;
    const tabId = tab.id;
    const slots = createCodeSlots();
    const content = latest.current.tab.content;
    emitted.current = content;
    const report = (read: () => string, length: number) => {
      const record = latest.current.tab;
      queueText(
        tabId,
        read,
        (text) => {
          emitted.current = text;
          latest.current.updateContent(tabId, text);
        },
        length <= IMMEDIATE_LIMIT ||
          record.content === record.savedContent ||
          length === record.savedContent.length,
      );
    };
    const view = new EditorView({
      parent,
      state: createCodeEditorState(
        content,
        { tabId, settings: latest.current.settings, onChange: report },
        slots,
      ),
    });
    viewRef.current = view;
    slotsRef.current = slots;
    const stopWrap = followCodeWrap(view, slots);
    return () => {
      flushTexts(tabId);
      stopWrap();
      releaseActiveEditor(view);
      view.destroy();
      viewRef.current = null;
      slotsRef.current = null;
    };
  }, [tab.id, epoch]);

  useEffect(() => {
    const view = viewRef.current;
    const slots = slotsRef.current;
    if (view && slots) loadCodeLanguage(view, slots, tab.lang);
  }, [tab.id, epoch, tab.lang]);

  useEffect(() => {
    const view = viewRef.current;
    if (view && active) {
      setActiveEditor(view);
      view.focus();
    }
  }, [active, tab.id, epoch]);

  useOutsideText(viewRef, emitted, tab.id, tab.content);

  const style = editorStyleVariables(
    settings,
    motionReduced(),
  ) as CSSProperties;
  return (
    <div
      className="qy-editor-scroll qy-code-scroll"
      data-active={active ? "true" : undefined}
      style={style}
    >
      <div ref={hostRef} className="qy-editor-host" />
    </div>
  );
}
