/**
 * The sidebar's outline: the headings of the active note as a tree, rebuilt
 * from the editor's syntax tree a moment after the text or tree changes.
 */
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { useEffect, useState } from "react";
import { Icon } from "../../controls/icons";
import { outlineHeadings, outlineTree } from "../../editor/documentOutline";
import { followTabEditor, tabEditor } from "../../editor/tabEditors";
import { onBeforeClose } from "../documents/beforeClose";
import type { TabRecord } from "../documents/tabRecord";
import {
  outlineRows,
  sameRows,
  visibleRows,
  type OutlineRow,
} from "./outlineModel";

/** Quiet time after a change before the outline is rebuilt. */
const REBUILD_DELAY_MS = 300;
/** Parsing time granted per round while the tree does not cover the note. */
const PARSE_SLICE_MS = 25;
const PARSE_PAUSE_MS = 60;

const collapsedByTab = new Map<string, ReadonlySet<string>>();
onBeforeClose((tabId) => {
  if (tabId !== null) collapsedByTab.delete(tabId);
});

/** The rows of `view`'s note and whether its syntax tree covered all of it. */
function readRows(view: EditorView): { rows: OutlineRow[]; complete: boolean } {
  const { state } = view;
  const full = ensureSyntaxTree(state, state.doc.length, PARSE_SLICE_MS);
  const tree = full ?? syntaxTree(state);
  return {
    rows: outlineRows(outlineTree(outlineHeadings(state, tree))),
    complete: full !== null,
  };
}

function useOutlineRows(tabId: string): OutlineRow[] {
  const [rows, setRows] = useState<OutlineRow[]>([]);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = (delay: number) => {
      clearTimeout(timer);
      timer = setTimeout(rebuild, delay);
    };
    function rebuild() {
      const view = tabEditor(tabId);
      const next = view ? readRows(view) : { rows: [], complete: true };
      // Rows that only moved keep the rendered list; a click reads fresh positions.
      setRows((previous) =>
        sameRows(previous, next.rows) ? previous : next.rows,
      );
      if (!next.complete) schedule(PARSE_PAUSE_MS);
    }
    schedule(0);
    const stop = followTabEditor(tabId, () => schedule(REBUILD_DELAY_MS));
    return () => {
      stop();
      clearTimeout(timer);
    };
  }, [tabId]);
  return rows;
}

function goToHeading(tabId: string, key: string) {
  const view = tabEditor(tabId);
  if (!view) return;
  const row = readRows(view).rows.find((candidate) => candidate.key === key);
  if (!row) return;
  const at = row.heading.lineEnd;
  view.dispatch({
    selection: { anchor: at },
    effects: EditorView.scrollIntoView(at, { y: "center" }),
    userEvent: "select",
  });
  view.focus();
}

function OutlineTree({ tabId }: { readonly tabId: string }) {
  const rows = useOutlineRows(tabId);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(
    () => collapsedByTab.get(tabId) ?? new Set(),
  );
  const toggle = (key: string) => {
    const next = new Set(collapsed);
    if (!next.delete(key)) next.add(key);
    collapsedByTab.set(tabId, next);
    setCollapsed(next);
  };

  if (rows.length === 0)
    return <p className="qy-sidebar-empty">No headings yet</p>;
  return (
    // The rows never scroll themselves; the panel around them does.
    <ul className="qy-outline" role="tree" aria-label="Outline" data-osb="off">
      {visibleRows(rows, collapsed).map((row) => {
        const text = row.heading.text;
        const open = !collapsed.has(row.key);
        return (
          <li
            key={row.key}
            className="qy-outline-row"
            role="treeitem"
            aria-level={row.depth + 1}
            aria-expanded={row.hasChildren ? open : undefined}
            style={{ paddingLeft: 8 + 14 * row.depth }}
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
              onClick={() => goToHeading(tabId, row.key)}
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
