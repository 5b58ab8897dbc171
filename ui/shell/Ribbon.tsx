/**
 * The bar below the title bar: the menus bar on the left and the ribbon
 * actions on the right, then the editing ribbon. The gear opens the settings;
 * "What's new" opens a page this build does not have yet, so it is shown
 * disabled rather than doing nothing.
 */
import { Icon } from "../controls/icons";
import { openSettings } from "../settings/window/openSettings";
import { MenuBar } from "./menus/MenuBar";
import { EditingRibbon } from "./ribbon/EditingRibbon";
import { useDocumentStore } from "./store";
import "../styles/titlebar.css";

function RibbonToggle() {
  const collapsed = useDocumentStore((state) => state.ui.ribbonCollapsed);
  const label = collapsed ? "Expand editing ribbon" : "Collapse editing ribbon";
  return (
    <button
      type="button"
      className="qy-ribbon-btn"
      title={label}
      aria-label={label}
      aria-expanded={!collapsed}
      onClick={() => useDocumentStore.getState().toggleUI("ribbonCollapsed")}
    >
      <Icon name={collapsed ? "expandRibbon" : "collapseRibbon"} />
    </button>
  );
}

export function Ribbon() {
  return (
    <>
      <div className="qy-ribbon">
        <MenuBar />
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
          <RibbonToggle />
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
      <EditingRibbon />
    </>
  );
}
