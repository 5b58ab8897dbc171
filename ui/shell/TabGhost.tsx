/**
 * The ghost page: one tab card, drawn in the small transparent window that
 * follows the pointer while a tab is dragged out of its window.
 */
import { useLayoutEffect } from "react";
import "../styles/ghost.css";

/** Query keys carrying the dragged tab's colours, and the variables they set. */
const COLOUR_VARIABLES = [
  ["bg", "--qy-tab-active"],
  ["fg", "--qy-text"],
  ["dim", "--qy-text-dim"],
  ["border", "--qy-border"],
] as const;

export function TabGhost({ query }: { query: URLSearchParams }) {
  useLayoutEffect(() => {
    const style = document.documentElement.style;
    for (const [key, variable] of COLOUR_VARIABLES) {
      const colour = query.get(key);
      if (colour) style.setProperty(variable, colour);
    }
  }, [query]);

  return (
    <div className="qy-tab qy-ghost-card active">
      {/* Without an icon the source stays empty; an empty attribute would
          make the page fetch itself. */}
      <img
        className="qy-tab-icon"
        src={query.get("icon") || undefined}
        alt=""
        draggable={false}
      />
      <span className="qy-tab-title">
        <span className="qy-tab-title-text">{query.get("title") ?? ""}</span>
      </span>
      {query.get("dirty") === "1" && (
        <span className="qy-tab-dot" aria-hidden="true" />
      )}
    </div>
  );
}
