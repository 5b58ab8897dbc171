/**
 * The bar below the title bar. Its right-hand actions open pages that do not
 * exist yet, so they are shown but disabled rather than doing nothing.
 */
import { Icon } from "../controls/icons";
import "../styles/titlebar.css";

export function Ribbon() {
  return (
    <div className="qy-ribbon">
      <div className="qy-ribbon-actions">
        <button
          type="button"
          className="qy-ribbon-btn"
          title="What's new in Quillory"
          aria-label="What's new in Quillory"
          disabled
        >
          <Icon name="announce" />
        </button>
        <button
          type="button"
          className="qy-ribbon-btn"
          title="Settings (Ctrl+,)"
          aria-label="Settings"
          disabled
        >
          <Icon name="settings" />
        </button>
      </div>
    </div>
  );
}
