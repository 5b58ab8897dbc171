/**
 * The table size picker: a 10 × 10 grid to point at a size, or row and
 * column fields for larger tables, with the limits' messages. It acts only
 * while the editor, its text and the tab it was opened on are still current.
 */
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { EditorSelection, Text } from "@codemirror/state";
import { activeEditor } from "../activeEditor";
import { useDocumentStore } from "../../shell/store";
import type { Anchor, TablePickerRequest } from "./insertRequests";
import { steppedSide, tableSizeError } from "./tableSize";

const GRID = 10;
const EDGE_PX = 8;
const GAP_PX = 4;
const CHECK_MS = 100;
const REFUSED_KEYS = new Set(["e", "E", "+", "-", ".", ","]);

interface Remembered {
  readonly request: TablePickerRequest;
  readonly doc: Text;
  readonly selection: EditorSelection;
  readonly tabId: string | null;
}

function remember(request: TablePickerRequest): Remembered {
  return {
    request,
    doc: request.view.state.doc,
    selection: request.view.state.selection,
    tabId: useDocumentStore.getState().activeId,
  };
}

function stillValid({ request, doc, tabId }: Remembered): boolean {
  return (
    activeEditor() === request.view &&
    request.view.state.doc === doc &&
    useDocumentStore.getState().activeId === tabId
  );
}

function anchorOf(request: TablePickerRequest): Anchor {
  const box = request.trigger?.isConnected
    ? request.trigger.getBoundingClientRect()
    : null;
  return box ?? request.anchor;
}

function DimensionField(props: {
  readonly label: string;
  readonly value: string;
  readonly invalid: boolean;
  readonly onChange: (value: string) => void;
  readonly onEnter: () => void;
  readonly autoFocus?: boolean;
}) {
  const { label, value, onChange } = props;
  return (
    <label>
      <span>{label}</span>
      <span className="qy-table-spin">
        <input
          className="qy-table-dimension"
          aria-label={label}
          inputMode="numeric"
          value={value}
          autoFocus={props.autoFocus}
          aria-invalid={props.invalid || undefined}
          onKeyDown={(event) => {
            if (REFUSED_KEYS.has(event.key)) event.preventDefault();
            else if (event.key === "ArrowUp") {
              event.preventDefault();
              onChange(steppedSide(value, 1));
            } else if (event.key === "ArrowDown") {
              event.preventDefault();
              onChange(steppedSide(value, -1));
            } else if (event.key === "Enter") {
              event.preventDefault();
              props.onEnter();
            }
          }}
          onPaste={(event) => {
            if (!/^\d*$/.test(event.clipboardData.getData("text/plain")))
              event.preventDefault();
          }}
          onChange={(event) => onChange(event.target.value)}
        />
        <button
          type="button"
          className="qy-btn qy-btn-icon"
          aria-label={`Fewer ${label.toLowerCase()}`}
          tabIndex={-1}
          onClick={() => onChange(steppedSide(value, -1))}
        >
          −
        </button>
        <button
          type="button"
          className="qy-btn qy-btn-icon"
          aria-label={`More ${label.toLowerCase()}`}
          tabIndex={-1}
          onClick={() => onChange(steppedSide(value, 1))}
        >
          +
        </button>
      </span>
    </label>
  );
}

export function TablePicker(props: {
  readonly request: TablePickerRequest;
  readonly onClose: () => void;
}) {
  const { request, onClose } = props;
  const [remembered] = useState(() => remember(request));
  const [rows, setRows] = useState("3");
  const [columns, setColumns] = useState("2");
  const [hover, setHover] = useState<{ r: number; c: number } | null>(null);
  const [up, setUp] = useState(false);
  const pop = useRef<HTMLDivElement>(null);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;
  const error = tableSizeError(rows, columns);

  const place = () => {
    const element = pop.current;
    if (!element) return;
    const anchor = anchorOf(request);
    const { width, height } = element.getBoundingClientRect();
    let top = anchor.bottom + GAP_PX;
    const above = top + height > window.innerHeight - EDGE_PX;
    if (above) top = Math.max(EDGE_PX, anchor.top - GAP_PX - height);
    const left = Math.max(
      EDGE_PX,
      Math.min(anchor.left, window.innerWidth - EDGE_PX - width),
    );
    element.style.left = `${left}px`;
    element.style.top = `${top}px`;
    setUp(above);
  };
  useLayoutEffect(place, []);

  useEffect(() => {
    const check = () => {
      if (!stillValid(remembered)) latestClose.current();
    };
    const timer = setInterval(check, CHECK_MS);
    const stop = useDocumentStore.subscribe(check);
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (pop.current?.contains(target)) return;
      if (request.trigger?.contains(target)) return;
      latestClose.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      latestClose.current();
      if (stillValid(remembered)) request.view.focus();
    };
    const onBlur = () => latestClose.current();
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("blur", onBlur);
    window.addEventListener("resize", place);
    return () => {
      clearInterval(timer);
      stop();
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("blur", onBlur);
      window.removeEventListener("resize", place);
    };
  }, []);

  const insert = (r: number, c: number) => {
    if (tableSizeError(String(r), String(c)) !== null) return;
    if (!stillValid(remembered) || request.valid?.() === false) {
      onClose();
      return;
    }
    request.view.dispatch({ selection: remembered.selection });
    onClose();
    request.insert(r, c);
    request.view.focus();
  };
  const insertTyped = () => {
    if (error === null) insert(Number(rows), Number(columns));
  };

  const cells = [];
  for (let r = 1; r <= GRID; r += 1)
    for (let c = 1; c <= GRID; c += 1) {
      const active = hover !== null && r <= hover.r && c <= hover.c;
      const mark = () => {
        setHover({ r, c });
        setRows(String(r));
        setColumns(String(c));
      };
      cells.push(
        <button
          key={`${r}-${c}`}
          type="button"
          className={active ? "qy-table-cell active" : "qy-table-cell"}
          aria-label={`${c} by ${r} table`}
          onMouseEnter={mark}
          onFocus={mark}
          onClick={() => insert(r, c)}
        />,
      );
    }

  return createPortal(
    <div
      ref={pop}
      className={
        up ? "qy-table-pop qy-table-picker up" : "qy-table-pop qy-table-picker"
      }
      role="dialog"
      aria-label="Insert table"
    >
      <div className="qy-table-grid" onMouseLeave={() => setHover(null)}>
        {cells}
      </div>
      <div className="qy-table-fields">
        <DimensionField
          label="Rows"
          value={rows}
          invalid={error !== null}
          onChange={setRows}
          onEnter={insertTyped}
          autoFocus
        />
        <DimensionField
          label="Columns"
          value={columns}
          invalid={error !== null}
          onChange={setColumns}
          onEnter={insertTyped}
        />
      </div>
      <div className="qy-table-error" role="status">
        {error ?? ""}
      </div>
      <button
        type="button"
        className="qy-btn qy-btn-primary qy-table-insert"
        disabled={error !== null}
        onClick={insertTyped}
      >
        Insert
      </button>
    </div>,
    document.body,
  );
}
