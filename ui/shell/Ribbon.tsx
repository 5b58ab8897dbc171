/**
 * The bar below the title bar. The gear opens the settings; What's new opens
 * a page that does not exist yet, so it is shown but disabled rather than
 * doing nothing.
 */
import { Icon } from "../controls/icons";
import { openSettings } from "../settings/window/openSettings";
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
          onClick={() => openSettings()}
        >
          <Icon name="settings" />
        </button>
      </div>
    </div>
  );
}
