/**
 * The sidebar's outline: the headings of the active note as a tree, rebuilt
 * a moment after the text changes from an incremental parse of the note's
 * structure (the editor parses only around what it shows).
 */
import type { Text } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import type { Tree } from "@lezer/common";
import { useEffect, useMemo, useRef, useState } from "react";
import { Icon } from "../../controls/icons";
import { outlineHeadings, outlineTree } from "../../editor/documentOutline";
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

interface Parsed {
  readonly tree: Tree;
  readonly doc: Text;
}

/** The outline rows of the tab's note, and its last parse for finding a heading's current place. */
function useOutlineRows(tabId: string) {
  const [rows, setRows] = useState<OutlineRow[]>([]);
  const parsed = useRef<Parsed | null>(null);
  useEffect(() => {
    let structure = new StructureParse();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const rebuild = () => {
      const view = tabEditor(tabId);
      if (!view) {
        parsed.current = null;
        setRows([]);
        return;
      }
      structure.run(
        () => view.state.doc,
        (tree, doc) => {
          parsed.current = { tree, doc };
          const next = outlineRows(outlineTree(outlineHeadings(doc, tree)));
          // Rows that only moved keep the rendered list.
          setRows((previous) => (sameRows(previous, next) ? previous : next));
        },
      );
    };
    const schedule = (delay: number) => {
      clearTimeout(timer);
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
    };
  }, [tabId]);
  return { rows, parsed };
}

/** Puts the caret at the end of the heading's line, by its place in the last parse mapped to the text now. */
function goToHeading(tabId: string, parsed: Parsed | null, key: string) {
  const view = tabEditor(tabId);
  if (!view || !parsed) return;
  const row = outlineRows(
    outlineTree(outlineHeadings(parsed.doc, parsed.tree)),
  ).find((candidate) => candidate.key === key);
  if (!row) return;
  const { doc } = view.state;
  const line =
    parsed.doc === doc
      ? doc.lineAt(row.heading.from)
      : doc.line(
          Math.min(doc.lines, parsed.doc.lineAt(row.heading.from).number),
        );
  view.dispatch({
    selection: { anchor: line.to },
    effects: EditorView.scrollIntoView(line.to, { y: "center" }),
    userEvent: "select",
  });
  view.focus();
}

function OutlineTree({ tabId }: { readonly tabId: string }) {
  const { rows, parsed } = useOutlineRows(tabId);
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
              onClick={() => goToHeading(tabId, parsed.current, row.key)}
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
