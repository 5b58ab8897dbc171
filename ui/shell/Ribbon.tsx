/**
 * The bar below the title bar: the menus bar on the left and the ribbon
 * actions on the right, then the editing ribbon. The gear opens the settings;
 * "What's new" opens a page this build does not have yet, so it is shown
 * disabled rather than doing nothing.
 */
import { useEffect, useRef, useState } from "react";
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

/** How long the gear turns after a press. */
const COG_TURN_MS = 450;

/** The gear: opens the settings unless they are open, turning once as it does. */
function SettingsGear() {
  const [turning, setTurning] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const press = () => {
    clearTimeout(timer.current);
    setTurning(true);
    timer.current = setTimeout(() => setTurning(false), COG_TURN_MS);
    if (!useDocumentStore.getState().ui.settingsOpen) openSettings();
  };
  return (
    <button
      type="button"
      className={turning ? "qy-ribbon-btn cog-turning" : "qy-ribbon-btn"}
      title="Settings (Ctrl+,)"
      aria-label="Settings"
      onClick={press}
    >
      <Icon name="settings" />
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
          <SettingsGear />
        </div>
      </div>
      <EditingRibbon />
    </>
  );
}
