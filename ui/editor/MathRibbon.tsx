/**
 * The math ribbon: while the caret is inside a formula, a bar at the bottom
 * of the window with quick structures and a searchable symbol palette with
 * favourites (Alt+click adds or removes one).
 */
import {
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
} from "react";
import { useDocumentStore } from "../shell/store";
import { loadedKatex, loadKatex } from "./katexLoader";
import { insertMathSnippet } from "./mathInsert";
import {
  favouriteEntries,
  MATH_CATEGORIES,
  matchesQuery,
  RIBBON_ROW,
  type MathEntry,
} from "./mathPalette";
import { texToHtml } from "./mathRender";
import {
  mathRibbonTarget,
  recheckMathRibbon,
  subscribeMathRibbon,
} from "./mathRibbonTarget";
import "../styles/math.css";

const ROOTS = new Set(["Square root", "Nth root"]);

function useKatexLoaded(wanted: boolean): boolean {
  const [loaded, setLoaded] = useState(() => loadedKatex() !== null);
  useEffect(() => {
    if (!wanted || loaded) return;
    let live = true;
    loadKatex().then(
      () => live && setLoaded(true),
      (error: unknown) => console.error("KaTeX failed to load", error),
    );
    return () => {
      live = false;
    };
  }, [wanted, loaded]);
  return loaded;
}

/** The KaTeX drawing of an entry's preview, or its label until KaTeX is there. */
function Preview({ entry }: { readonly entry: MathEntry }) {
  const katex = loadedKatex();
  const html = katex ? texToHtml(katex, entry.preview, false) : null;
  if (html === null) return <>{entry.label}</>;
  return <span dangerouslySetInnerHTML={{ __html: html }} />;
}

/** The drawn root sign of the two root buttons. */
function RootSign({ nth }: { readonly nth: boolean }) {
  return (
    <svg className="qy-math-root" viewBox="0 0 22 18" aria-hidden="true">
      {nth && <path d="M2 5h4" />}
      <path d="M1 11l3-1.5 4 6.5 5-15h8" />
    </svg>
  );
}

/** Keeps the focus in the editor when a ribbon button is pressed. */
const keepFocus = (event: ReactMouseEvent) => event.preventDefault();

function favouriteTitle(label: string, favourite: boolean) {
  return `${label} (Alt+click to ${favourite ? "unfavorite" : "favorite"})`;
}

interface GridProps {
  readonly entries: readonly MathEntry[];
  readonly favourites: ReadonlySet<string>;
  readonly onPick: (entry: MathEntry, event: ReactMouseEvent) => void;
}

function EntryGrid({ entries, favourites, onPick }: GridProps) {
  return (
    <div className="qy-math-grid">
      {entries.map((entry) => {
        const favourite = favourites.has(entry.label);
        return (
          <button
            key={entry.label}
            type="button"
            role="menuitem"
            className={`qy-menu-item qy-math-more-item${favourite ? " qy-fav" : ""}`}
            title={favouriteTitle(entry.label, favourite)}
            aria-label={entry.label}
            onMouseDown={keepFocus}
            onClick={(event) => onPick(entry, event)}
          >
            <Preview entry={entry} />
          </button>
        );
      })}
    </div>
  );
}

interface SectionProps extends GridProps {
  readonly title: string;
}

function Section({ title, entries, ...grid }: SectionProps) {
  return (
    <div className="qy-math-section" hidden={entries.length === 0}>
      <div className="qy-math-cat-title">{title}</div>
      <EntryGrid entries={entries} {...grid} />
    </div>
  );
}

export function MathRibbon() {
  const view = useSyncExternalStore(subscribeMathRibbon, mathRibbonTarget);
  const favouriteLabels = useDocumentStore((s) => s.settings.mathFavorites);
  const [open, setOpen] = useState(false);
  const [everOpened, setEverOpened] = useState(false);
  const [query, setQuery] = useState("");
  const [alt, setAlt] = useState(false);
  const ribbonRef = useRef<HTMLDivElement>(null);
  const pointerOver = useRef(false);
  useKatexLoaded(view !== null);

  const visible = view !== null;
  useEffect(() => {
    if (!visible) setOpen(false);
  }, [visible]);

  // Alt held marks the ribbon; a lone Alt over it does not reach the window menu.
  useEffect(() => {
    if (!visible) return;
    const down = (event: KeyboardEvent) => {
      if (event.key !== "Alt") return;
      setAlt(true);
      if (pointerOver.current) event.preventDefault();
    };
    const up = (event: KeyboardEvent) => {
      if (event.key !== "Alt") return;
      setAlt(false);
      if (pointerOver.current) event.preventDefault();
    };
    const blur = () => setAlt(false);
    window.addEventListener("keydown", down, true);
    window.addEventListener("keyup", up, true);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("keydown", down, true);
      window.removeEventListener("keyup", up, true);
      window.removeEventListener("blur", blur);
    };
  }, [visible]);

  // A press outside the ribbon closes the panel.
  useEffect(() => {
    if (!open) return;
    const press = (event: MouseEvent) => {
      if (!ribbonRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", press, true);
    return () => document.removeEventListener("mousedown", press, true);
  }, [open]);

  if (!view) return null;

  const favourites = new Set(favouriteLabels);
  const shownFavourites = favouriteEntries(favouriteLabels);

  const insert = (entry: MathEntry) => {
    setOpen(false);
    view.focus();
    insertMathSnippet(view, entry.snippet);
  };

  const pickFromPalette = (entry: MathEntry, event: ReactMouseEvent) => {
    if (!event.altKey) {
      insert(entry);
      return;
    }
    const next = favourites.has(entry.label)
      ? favouriteLabels.filter((label) => label !== entry.label)
      : [...favouriteLabels, entry.label];
    useDocumentStore.getState().setSettings({ mathFavorites: next });
  };

  const toggleMore = () => {
    setOpen((was) => !was);
    setEverOpened(true);
  };

  const searchKeys = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    setOpen(false);
    view.focus();
  };

  const filtered = (entries: readonly MathEntry[]) =>
    entries.filter((entry) => matchesQuery(entry.label, query));
  const categories = MATH_CATEGORIES.map((category) => ({
    title: category.title,
    entries: filtered(category.entries),
  }));
  const favouritesShown = filtered(shownFavourites);
  const nothing =
    favouritesShown.length === 0 &&
    categories.every((category) => category.entries.length === 0);

  return (
    <div
      ref={ribbonRef}
      className={`qy-float-bar qy-math-ribbon${alt ? " qy-alt" : ""}`}
      role="toolbar"
      aria-label="Math tools"
      onMouseEnter={() => (pointerOver.current = true)}
      onMouseLeave={() => (pointerOver.current = false)}
      onBlur={() => requestAnimationFrame(recheckMathRibbon)}
    >
      <div
        className={`qy-math-more${open ? " open" : ""}`}
        role="menu"
        inert={!open}
      >
        {everOpened && (
          <>
            <input
              className="qy-math-search"
              placeholder="Search symbols"
              aria-label="Search math symbols"
              spellCheck={false}
              value={query}
              onChange={(event) => setQuery(event.target.value)}
              onKeyDown={searchKeys}
            />
            <Section
              title="Favorites"
              entries={favouritesShown}
              favourites={favourites}
              onPick={pickFromPalette}
            />
            {categories.map((category) => (
              <Section
                key={category.title}
                title={category.title}
                entries={category.entries}
                favourites={favourites}
                onPick={pickFromPalette}
              />
            ))}
            <div className="qy-math-none" hidden={!nothing}>
              No matches
            </div>
          </>
        )}
      </div>
      <div className="qy-math-row">
        {RIBBON_ROW.map((entry) => (
          <button
            key={entry.label}
            type="button"
            className="qy-tool qy-math-tool"
            title={entry.label}
            aria-label={entry.label}
            onMouseDown={keepFocus}
            onClick={() => insert(entry)}
          >
            {ROOTS.has(entry.label) ? (
              <RootSign nth={entry.label === "Nth root"} />
            ) : (
              <Preview entry={entry} />
            )}
          </button>
        ))}
        <span className="qy-math-sep" role="separator" />
        <button
          type="button"
          className="qy-math-more-btn"
          title="More math symbols"
          aria-haspopup="menu"
          aria-expanded={open}
          onMouseDown={keepFocus}
          onClick={toggleMore}
        >
          More...
        </button>
      </div>
    </div>
  );
}
