/**
 * The editor's right-click menu. Inputs and text areas keep the webview's own
 * menu, ink layers get none, and everywhere else the default menu is
 * suppressed; inside the editor this menu opens at the pointer. It acts on the
 * tab, editor and selection it was opened on, and only while they are current.
 */
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { EditorSelection, Text } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { Icon, type IconName } from "../../controls/icons";
import { Menu, type MenuItem } from "../../controls/Menu";
import { motionReduced } from "../../controls/motion";
import { activeEditor } from "../../editor/activeEditor";
import { showMessage } from "../../controls/messages";
import {
  tableContextAt,
  type TableContext,
} from "../../editor/tables/tableContext";
import { tableMenuItems } from "../../editor/tables/tableMenuItems";
import {
  copyCells,
  copyCellsMarkdown,
  cutCells,
  pasteCells,
} from "../../editor/tables/contextClipboard";
import { useDocumentStore } from "../store";
import * as act from "./menuActions";
import {
  checkWord,
  spellMenuItems,
  wordAtPoint,
  type SpellStatus,
  type WordHit,
} from "../spelling/spellMenu";

const FAILED_MESSAGE = "The action could not be completed. Please try again.";
/** How long a closing menu stays for its fade. */
const CLOSE_MS = 83;

interface Opened {
  readonly at: { x: number; y: number };
  readonly tabId: string;
  readonly code: boolean;
  readonly view: EditorView;
  readonly doc: Text;
  readonly selection: EditorSelection;
  readonly hasSel: boolean;
  /** The checked word under the pointer, if any. */
  readonly word: WordHit | null;
  /** The table cell it was opened on, if any. */
  readonly table: TableContext | null;
}

function isTextField(target: Element): boolean {
  return target.closest("input, textarea") !== null;
}

/** Runs `action` on the remembered editor and selection, or just closes when they are gone. */
function guarded(opened: Opened, action: () => void): () => void {
  return () => {
    const { view, doc, selection, tabId } = opened;
    const current =
      useDocumentStore.getState().activeId === tabId &&
      activeEditor() === view &&
      view.state.doc === doc;
    if (!current) return;
    try {
      view.dispatch({ selection });
      action();
    } catch (error) {
      console.error("Context menu action failed", error);
      void showMessage("Quillory", FAILED_MESSAGE, "error");
    }
  };
}

export function contextMenuItems(
  opened: Opened,
  spelling: SpellStatus,
): MenuItem[] {
  const run = (action: () => void) => guarded(opened, action);
  const { table } = opened;
  // Opened on a cell, the clipboard items and Delete act on its cells or the text selected in it.
  const onCells = (
    cells: (t: NonNullable<typeof table>) => void,
    editor: () => void,
  ) => run(table ? () => cells(table) : editor);
  const noSel = !opened.hasSel && !table?.hasSelection;
  const text = !opened.code;
  return [
    {
      label: "Undo",
      shortcut: "Ctrl+Z",
      action: run(act.editorCommand("undo")),
    },
    {
      label: "Redo",
      shortcut: "Ctrl+Y",
      action: run(act.editorCommand("redo")),
    },
    { sep: true },
    {
      label: "Cut",
      shortcut: "Ctrl+X",
      action: onCells(cutCells, act.cutSelection),
      disabled: noSel,
    },
    {
      label: "Copy",
      shortcut: "Ctrl+C",
      action: onCells(copyCells, act.copySelection),
      disabled: noSel,
    },
    {
      label: "Paste",
      shortcut: "Ctrl+V",
      action: onCells(pasteCells, act.pasteText),
    },
    ...(text
      ? [
          {
            label: "Copy/Paste as...",
            items: [
              {
                label: "Copy as Markdown",
                shortcut: "Ctrl+Shift+C",
                action: onCells(copyCellsMarkdown, act.copyMarkdown),
                disabled: noSel,
              },
              {
                label: "Paste as plain text",
                shortcut: "Ctrl+Shift+V",
                action: run(act.pastePlain),
              },
            ],
          },
          {
            label: "Spellcheck",
            items: spellMenuItems(opened.word, spelling),
          },
        ]
      : []),
    { sep: true },
    {
      label: "Delete",
      shortcut: "Delete",
      action: onCells(
        (cells) => cells.remove(),
        act.editorCommand("deleteSelection"),
      ),
      disabled: noSel,
    },
    { sep: true },
    ...(text
      ? [
          {
            label: "Insert table",
            action: run(() => act.pickTable(undefined, opened.at)),
          },
        ]
      : []),
    {
      label: "Select All",
      shortcut: "Ctrl+A",
      action: run(act.editorCommand("selectAll")),
    },
    ...(opened.table ? tableMenuItems(opened.table, run) : []),
  ];
}

const FORMAT_BUTTONS: readonly (readonly [
  string,
  string,
  IconName,
  Parameters<typeof act.editorCommand>[0],
])[] = [
  ["Bold", "Bold (Ctrl+B)", "bold", "bold"],
  ["Italic", "Italic (Ctrl+I)", "italic", "italic"],
  ["Underline", "Underline (Ctrl+U)", "underline", "underline"],
  ["Strikethrough", "Strikethrough", "strikethrough", "strike"],
  ["Clear formatting", "Clear formatting", "clearFormat", "clearFormat"],
];

function FormatRow({ opened, close }: { opened: Opened; close: () => void }) {
  return (
    <div className="qy-ctx-format" role="group" aria-label="Format">
      {FORMAT_BUTTONS.map(([label, tooltip, icon, command]) => (
        <button
          key={label}
          type="button"
          title={tooltip}
          aria-label={label}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => {
            close();
            guarded(opened, act.editorCommand(command))();
          }}
        >
          <Icon name={icon} />
        </button>
      ))}
    </div>
  );
}

/** Listens for right clicks and returns the open menu, if any, to render. */
export function useEditorContextMenu(): ReactNode {
  const [opened, setOpened] = useState<Opened | null>(null);
  const [closing, setClosing] = useState<Opened | null>(null);
  const [spelling, setSpelling] = useState<SpellStatus>({ kind: "off" });
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(
    undefined,
  );
  const latestOpened = useRef<Opened | null>(null);
  latestOpened.current = opened;

  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Element)) return;
      if (target.closest(".qy-ink-layer")) {
        event.preventDefault();
        return;
      }
      if (isTextField(target)) return;
      event.preventDefault();
      const view = activeEditor();
      const { activeId, tabs } = useDocumentStore.getState();
      const tab = tabs.find((candidate) => candidate.id === activeId);
      if (
        !view ||
        !tab ||
        !target.closest(".qy-editor-host") ||
        !view.dom.contains(target) ||
        target.closest(".qy-playback")
      )
        return;
      clearTimeout(closeTimer.current);
      setClosing(null);
      const code = tab.format === "code";
      const word = code ? null : wordAtPoint(event.clientX, event.clientY);
      const next: Opened = {
        at: { x: event.clientX, y: event.clientY },
        tabId: tab.id,
        code,
        view,
        doc: view.state.doc,
        selection: view.state.selection,
        hasSel: !view.state.selection.main.empty,
        word,
        table: code ? null : tableContextAt(target),
      };
      setOpened(next);
      const on = useDocumentStore.getState().settings.spellcheck;
      if (!on || !word) {
        setSpelling(
          on
            ? { kind: "checked", misspelled: false, suggestions: [] }
            : { kind: "off" },
        );
        return;
      }
      setSpelling({ kind: "checking" });
      void checkWord(word.word).then((status) => {
        if (latestOpened.current === next) setSpelling(status);
      });
    };
    window.addEventListener("contextmenu", onContextMenu);
    const stop = useDocumentStore.subscribe((state, before) => {
      if (state.activeId !== before.activeId) setOpened(null);
    });
    return () => {
      window.removeEventListener("contextmenu", onContextMenu);
      stop();
      clearTimeout(closeTimer.current);
    };
  }, []);

  const shown = opened ?? closing;
  if (!shown) return null;
  const close = () => {
    setOpened(null);
    if (!opened || motionReduced()) return;
    setClosing(opened);
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setClosing(null), CLOSE_MS);
  };
  return (
    <Menu
      key={`${shown.at.x},${shown.at.y}`}
      className="qy-ctx"
      label="Editor"
      items={contextMenuItems(shown, spelling)}
      at={shown.at}
      flip
      closing={!opened}
      onClose={close}
      header={shown.code ? null : <FormatRow opened={shown} close={close} />}
    />
  );
}
