/**
 * The sidebar's outline: the headings of the active note as a tree, rebuilt
 * a moment after the text changes from an incremental parse of the note's
 * structure (the editor parses only around what it shows), parsed and read
 * in short slices so typing never waits for it.
 */
import type { Text } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useMemo, useRef, useState } from "react";
import { Icon } from "../../controls/icons";
import { HeadingReader, outlineTree } from "../../editor/documentOutline";
import { StructureParse } from "../../editor/structureParse";
import { followTabEditor, tabEditor } from "../../editor/tabEditors";
import { onBeforeClose } from "../documents/beforeClose";
import type { TabRecord } from "../documents/tabRecord";
import {
  outlineRows,
  sameRows,
  visibleRows,
  type OutlineRow,
} from "./outlineModel";
import { useRowWindow } from "./windowedRows";

/** Quiet time after a change before the outline is rebuilt. */
const REBUILD_DELAY_MS = 300;

/** The height of one outline row, fixed so the list can show only the rows in view. */
const ROW_HEIGHT = 26;

const collapsedByTab = new Map<string, ReadonlySet<string>>();
onBeforeClose((tabId) => {
  if (tabId !== null) collapsedByTab.delete(tabId);
});

/** Parsing or reading time per slice before the page gets its turn. */
const SLICE_MS = 12;

/** The rows of the note's text `doc`, with the places of their headings in that text. */
interface Outline {
  readonly doc: Text;
  readonly rows: readonly OutlineRow[];
}

/** The outline rows of the tab's note, and the last outline read, for finding a heading's current place. */
function useOutlineRows(tabId: string) {
  const [rows, setRows] = useState<OutlineRow[]>([]);
  const latest = useRef<Outline | null>(null);
  useEffect(() => {
    let structure = new StructureParse();
    let timer: ReturnType<typeof setTimeout> | undefined;
    let reading: ReturnType<typeof setTimeout> | undefined;
    const show = (doc: Text, next: OutlineRow[]) => {
      latest.current = { doc, rows: next };
      // Rows that only moved keep the rendered list.
      setRows((previous) => (sameRows(previous, next) ? previous : next));
    };
    const rebuild = () => {
      const view = tabEditor(tabId);
      if (!view) {
        latest.current = null;
        setRows([]);
        return;
      }
      structure.run(
        () => view.state.doc,
        (tree, doc) => {
          const reader = new HeadingReader(doc, tree);
          const readSlice = () => {
            if (!reader.read(performance.now() + SLICE_MS))
              reading = setTimeout(readSlice, 0);
            else show(doc, outlineRows(outlineTree(reader.headings)));
          };
          readSlice();
        },
      );
    };
    const schedule = (delay: number) => {
      clearTimeout(timer);
      clearTimeout(reading);
      timer = setTimeout(rebuild, delay);
    };
    schedule(0);
    const stop = followTabEditor(tabId, (changes) => {
      if (changes) structure.note(changes);
      else {
        // Another editor (or none) shows the tab now: start over from its text.
        structure.stop();
        structure = new StructureParse();
      }
      schedule(changes ? REBUILD_DELAY_MS : 0);
    });
    return () => {
      stop();
      structure.stop();
      clearTimeout(timer);
      clearTimeout(reading);
    };
  }, [tabId]);
  return { rows, latest };
}

/** Puts the caret at the end of the heading's line, by its place in the last outline read mapped to the text now. */
function goToHeading(tabId: string, outline: Outline | null, key: string) {
  const view = tabEditor(tabId);
  const row = outline?.rows.find((candidate) => candidate.key === key);
  if (!view || !outline || !row) return;
  const { doc } = view.state;
  const line =
    outline.doc === doc
      ? doc.lineAt(row.heading.from)
      : doc.line(
          Math.min(doc.lines, outline.doc.lineAt(row.heading.from).number),
        );
  view.dispatch({
    selection: { anchor: line.to },
    effects: EditorView.scrollIntoView(line.to, { y: "center" }),
    userEvent: "select",
  });
  view.focus();
}

function OutlineTree({ tabId }: { readonly tabId: string }) {
  const { rows, latest } = useOutlineRows(tabId);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(
    () => collapsedByTab.get(tabId) ?? new Set(),
  );
  const toggle = (key: string) => {
    const next = new Set(collapsed);
    if (!next.delete(key)) next.add(key);
    collapsedByTab.set(tabId, next);
    setCollapsed(next);
  };

  const shown = useMemo(() => visibleRows(rows, collapsed), [rows, collapsed]);
  const list = useRef<HTMLUListElement>(null);
  const { first, end } = useRowWindow(list, shown.length, ROW_HEIGHT);

  if (rows.length === 0)
    return <p className="qy-sidebar-empty">No headings yet</p>;
  return (
    // The rows never scroll themselves; the panel around them does, and only
    // the rows in its view are in the page.
    <ul
      ref={list}
      className="qy-outline"
      role="tree"
      aria-label="Outline"
      data-osb="off"
      style={{
        height: shown.length * ROW_HEIGHT,
        paddingTop: first * ROW_HEIGHT,
      }}
    >
      {shown.slice(first, end).map((row) => {
        const text = row.heading.text;
        const open = !collapsed.has(row.key);
        return (
          <li
            key={row.key}
            className="qy-outline-row"
            role="treeitem"
            aria-level={row.depth + 1}
            aria-expanded={row.hasChildren ? open : undefined}
            style={{ height: ROW_HEIGHT, paddingLeft: 8 + 14 * row.depth }}
          >
            {row.hasChildren ? (
              <button
                type="button"
                className="qy-outline-expander"
                aria-label={`${open ? "Collapse" : "Expand"} ${text || "untitled heading"}`}
                onClick={() => toggle(row.key)}
              >
                <Icon name={open ? "chevronDown" : "chevronRight"} />
              </button>
            ) : (
              <span className="qy-outline-expander" aria-hidden="true" />
            )}
            <button
              type="button"
              className={`qy-outline-item level-${row.heading.level}`}
              title={text || "(untitled)"}
              onClick={() => goToHeading(tabId, latest.current, row.key)}
            >
              {text || "(untitled)"}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

export function OutlinePanel({ tab }: { readonly tab: TabRecord | undefined }) {
  if (tab?.format === "code")
    return (
      <p className="qy-sidebar-empty">
        Outline is not available for code files
      </p>
    );
  if (tab?.format !== "md")
    return <p className="qy-sidebar-empty">No headings yet</p>;
  return <OutlineTree key={tab.id} tabId={tab.id} />;
}
