/** The sidebar on the left of the workspace: the outline and the wikilinks of the active document. */
import { useState } from "react";
import { useDocumentStore } from "../store";
import { BacklinksPanel } from "../links/BacklinksPanel";
import { OutlinePanel } from "./OutlinePanel";

type Panel = "outline" | "wikilinks";

const PANELS: readonly { readonly id: Panel; readonly label: string }[] = [
  { id: "outline", label: "Outline" },
  { id: "wikilinks", label: "Wikilinks" },
];

export function Sidebar({ open }: { readonly open: boolean }) {
  const [panel, setPanel] = useState<Panel>("outline");
  const tab = useDocumentStore((state) => state.activeTab());
  return (
    <aside
      className="qy-sidebar"
      aria-label="Document navigation"
      aria-hidden={open ? undefined : true}
      inert={!open}
    >
      <div
        className="qy-sidebar-tabs"
        role="tablist"
        aria-label="Sidebar panels"
      >
        {PANELS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`qy-sidebar-tab-${id}`}
            aria-selected={panel === id}
            aria-controls="qy-sidebar-panel"
            className={
              panel === id ? "qy-sidebar-tab active" : "qy-sidebar-tab"
            }
            onClick={() => setPanel(id)}
          >
            {label}
          </button>
        ))}
      </div>
      <div
        className="qy-sidebar-panel"
        id="qy-sidebar-panel"
        role="tabpanel"
        aria-labelledby={`qy-sidebar-tab-${panel}`}
      >
        {!open ? null : panel === "outline" ? (
          <OutlinePanel tab={tab} />
        ) : (
          <BacklinksPanel tab={tab} />
        )}
      </div>
    </aside>
  );
}
