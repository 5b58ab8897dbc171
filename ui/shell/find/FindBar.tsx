/**
 * The find bar: searches the active editor, counts the matches ("N of M"),
 * steps through them and replaces one or all. Its query lives in the
 * editors it searched and is cleared from all of them when it closes.
 */
import type { EditorView } from "@codemirror/view";
import { useCallback, useEffect, useRef, useState } from "react";
import { Icon } from "../../controls/icons";
import { activeEditor } from "../../editor/activeEditor";
import type { FindQuery } from "../../editor/find/findMatching";
import { invalidPattern } from "../../editor/find/findMatching";
import {
  clearQuery,
  matchAt,
  matchesOf,
  matchIndexFrom,
  replaceAllMatches,
  replaceMatch,
  selectMatch,
  setQuery,
  watchMatches,
} from "../../editor/find/findState";
import { useDocumentStore } from "../store";
import {
  closeFind,
  FIND_EVENT,
  lastFindRequest,
  type FindRequest,
} from "./findOpening";
import "../../styles/find.css";

interface Options {
  readonly caseSensitive: boolean;
  readonly wholeWord: boolean;
  readonly regexp: boolean;
  readonly wrap: boolean;
}

const OPTION_ITEMS: readonly (readonly [keyof Options, string])[] = [
  ["caseSensitive", "Match case"],
  ["wholeWord", "Whole word"],
  ["regexp", "Regular expression"],
  ["wrap", "Wrap around"],
];

interface Count {
  readonly index: number;
  /** Null while a long note is being counted. */
  readonly total: number | null;
}

/** The selected text of the active editor when it fits on one line, else "". */
function selectionText(): string {
  const view = activeEditor();
  if (!view) return "";
  const { from, to } = view.state.selection.main;
  const text = view.state.sliceDoc(from, to);
  return /[\r\n]/.test(text) ? "" : text;
}

export function FindBar() {
  const activeId = useDocumentStore((state) => state.activeId);
  const [findText, setFindText] = useState(selectionText);
  const [replaceText, setReplaceText] = useState("");
  const [options, setOptions] = useState<Options>({
    caseSensitive: false,
    wholeWord: false,
    regexp: false,
    wrap: true,
  });
  const [replaceShown, setReplaceShown] = useState(
    () => lastFindRequest().replace,
  );
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [count, setCount] = useState<Count>({ index: -1, total: 0 });
  const panel = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  /** Every editor given a query, so closing clears them all. */
  const searched = useRef(new Set<EditorView>());
  /** The view and count the buttons act on. */
  const current = useRef<{ view: EditorView | null; count: Count }>({
    view: null,
    count,
  });

  const query: FindQuery = {
    text: findText,
    caseSensitive: options.caseSensitive,
    wholeWord: options.wholeWord,
    regexp: options.regexp,
  };
  const queryKey = JSON.stringify(query);
  const wrap = options.wrap;

  const show = useCallback((view: EditorView | null, next: Count) => {
    current.current = { view, count: next };
    setCount(next);
  }, []);

  // A new query, option or active tab: search on the next frame, once the
  // active tab's editor is in place.
  useEffect(() => {
    let stopWatching = () => undefined as void;
    let awaitingCount = false;
    const locate = (view: EditorView, wrapAround: boolean, select: boolean) => {
      const matches = matchesOf(view);
      if (matches === null) {
        show(view, { index: current.current.count.index, total: null });
        return;
      }
      let index = matchIndexFrom(matches, view.state.selection.main.from);
      if (index < 0 && wrapAround && matches.length > 0) index = 0;
      const match = matchAt(matches, index);
      const focused = panel.current?.contains(document.activeElement) ?? false;
      if (select && focused && match) selectMatch(view, match);
      show(view, { index, total: matches.length / 2 });
    };
    const frame = requestAnimationFrame(() => {
      const view = activeEditor();
      if (!view) return show(null, { index: -1, total: 0 });
      searched.current.add(view);
      setQuery(view, JSON.parse(queryKey) as FindQuery);
      awaitingCount = matchesOf(view) === null;
      // Each count that finishes follows an edit (or this query, when it was long).
      stopWatching = watchMatches(view, () => {
        const first = awaitingCount;
        if (matchesOf(view) !== null) awaitingCount = false;
        locate(view, first && wrap, first);
      });
      locate(view, wrap, true);
    });
    return () => {
      cancelAnimationFrame(frame);
      stopWatching();
    };
  }, [queryKey, wrap, activeId, show]);

  // Closing clears the highlights of every editor searched.
  useEffect(() => {
    const views = searched.current;
    return () => {
      for (const view of views) if (view.dom.isConnected) clearQuery(view);
      views.clear();
    };
  }, []);

  const focusField = useCallback(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  useEffect(() => {
    focusField();
    const onFind = (event: Event) => {
      const { replace } = (event as CustomEvent<FindRequest>).detail ?? {
        replace: false,
      };
      const selected = selectionText();
      if (!replace && selected !== "") setFindText(selected);
      setReplaceShown(replace);
      requestAnimationFrame(focusField);
    };
    window.addEventListener(FIND_EVENT, onFind);
    return () => window.removeEventListener(FIND_EVENT, onFind);
  }, [focusField]);

  useEffect(() => {
    if (!optionsOpen) return;
    const onPress = (event: PointerEvent) => {
      const target = event.target;
      if (target instanceof Element && target.closest(".qy-find-options"))
        return;
      if (target instanceof Element && target.closest(".qy-find-more")) return;
      setOptionsOpen(false);
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [optionsOpen]);

  const step = (delta: 1 | -1) => {
    const { view, count: now } = current.current;
    if (!view || now.total === null || now.total === 0) return;
    const matches = matchesOf(view);
    if (!matches) return;
    let index = now.index < 0 ? (delta > 0 ? 0 : -2) : now.index + delta;
    if (now.index < 0 && !wrap) return;
    if (index < 0 || index >= now.total) {
      if (!wrap) return;
      index = index < 0 ? now.total - 1 : 0;
    }
    const match = matchAt(matches, index);
    if (!match) return;
    selectMatch(view, match);
    show(view, { index, total: now.total });
  };

  const replaceOne = () => {
    const { view, count: now } = current.current;
    const matches = view && matchesOf(view);
    const match = matches && matchAt(matches, now.index);
    if (view && match) replaceMatch(view, match, replaceText);
  };

  const replaceAll = () => {
    const { view } = current.current;
    if (view) replaceAllMatches(view, replaceText);
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    if (optionsOpen) setOptionsOpen(false);
    else closeFind();
  };

  const countText =
    findText === ""
      ? ""
      : `${count.total === null && count.index < 0 ? "…" : count.index + 1} of ${count.total ?? "…"}`;
  const invalid = invalidPattern(query);

  return (
    <div
      ref={panel}
      className="qy-find qy-find-panel"
      role="search"
      data-expanded={replaceShown ? "true" : "false"}
      onKeyDown={onKeyDown}
    >
      <div className="qy-find-row">
        <button
          type="button"
          className="qy-find-icon qy-find-expand"
          aria-label={replaceShown ? "Hide Replace" : "Show Replace"}
          title={replaceShown ? "Hide Replace" : "Show Replace"}
          aria-expanded={replaceShown}
          aria-controls="qy-replace-disclosure"
          onClick={() => setReplaceShown(!replaceShown)}
        >
          <Icon name={replaceShown ? "chevronDown" : "chevronRight"} />
        </button>
        <div className="qy-find-field" data-invalid={invalid || undefined}>
          <input
            ref={field}
            type="text"
            placeholder="Find"
            aria-label="Find"
            spellCheck={false}
            value={findText}
            onChange={(event) => setFindText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              step(event.shiftKey ? -1 : 1);
            }}
          />
          <span className="qy-find-count" role="status" aria-live="polite">
            {countText}
          </span>
          <Icon name="find" />
        </div>
        <button
          type="button"
          className="qy-find-icon"
          aria-label="Next match"
          title="Next match (Enter)"
          onClick={() => step(1)}
        >
          <Icon name="findDown" />
        </button>
        <button
          type="button"
          className="qy-find-icon"
          aria-label="Previous match"
          title="Previous match (Shift+Enter)"
          onClick={() => step(-1)}
        >
          <Icon name="findUp" />
        </button>
        <button
          type="button"
          className="qy-find-icon qy-find-more"
          aria-label="Search options"
          title="Search options"
          aria-haspopup="menu"
          aria-expanded={optionsOpen}
          onClick={() => setOptionsOpen(!optionsOpen)}
        >
          <Icon name="findOptions" />
        </button>
        <button
          type="button"
          className="qy-find-icon"
          aria-label="Close Find"
          title="Close (Esc)"
          onClick={closeFind}
        >
          <Icon name="close" />
        </button>
        {optionsOpen && (
          <div
            className="qy-find-options qy-menu qy-menu-pop has-checks"
            role="menu"
            aria-label="Search options"
          >
            {OPTION_ITEMS.map(([key, label]) => (
              <button
                key={key}
                type="button"
                role="menuitemcheckbox"
                aria-checked={options[key]}
                className="qy-menu-item"
                onClick={() => setOptions({ ...options, [key]: !options[key] })}
              >
                <span className="qy-menu-check">
                  {options[key] && <Icon name="check" />}
                </span>
                <span className="qy-menu-label">{label}</span>
              </button>
            ))}
          </div>
        )}
      </div>
      <div
        id="qy-replace-disclosure"
        className="qy-find-disclosure"
        inert={!replaceShown}
        hidden={!replaceShown}
      >
        <div className="qy-find-row qy-find-replace-row">
          <input
            type="text"
            className="qy-find-replace-field"
            placeholder="Replace"
            aria-label="Replace"
            spellCheck={false}
            value={replaceText}
            onChange={(event) => setReplaceText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              replaceOne();
            }}
          />
          <button
            type="button"
            className="qy-find-action"
            disabled={count.index < 0}
            onClick={replaceOne}
          >
            Replace
          </button>
          <button
            type="button"
            className="qy-find-action"
            disabled={!count.total}
            onClick={replaceAll}
          >
            Replace all
          </button>
        </div>
      </div>
    </div>
  );
}
