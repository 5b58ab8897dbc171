/**
 * The document area with two or three documents side by side: each pane at
 * its width fraction, a divider between two panes, a small toolbar on the
 * active pane, and the split picker as one more column while it is open.
 */
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Icon } from "../../controls/icons";
import { motionReduced } from "../../controls/motion";
import { dragDivider, paneFractions } from "../tabs/dragGeometry";
import { useSplitPicker } from "../tabs/splitPicker";
import { useDocumentStore } from "../store";
import { SplitPicker } from "./SplitPicker";
import "../../styles/splitView.css";

function PaneToolbar({
  id,
  index,
  count,
}: {
  id: string;
  index: number;
  count: number;
}) {
  const store = () => useDocumentStore.getState();
  return (
    <div className="qy-pane-toolbar" role="toolbar" aria-label="Pane">
      <button
        type="button"
        title="Move pane left"
        aria-label="Move pane left"
        disabled={index === 0}
        onClick={() => store().swapPane(id, -1)}
      >
        <Icon name="chevronLeft" />
      </button>
      <button
        type="button"
        title="Move pane right"
        aria-label="Move pane right"
        disabled={index === count - 1}
        onClick={() => store().swapPane(id, 1)}
      >
        <Icon name="chevronRight" />
      </button>
      <button
        type="button"
        title="Close pane"
        aria-label="Close pane"
        onClick={() => store().closePane(id)}
      >
        <Icon name="close" />
      </button>
    </div>
  );
}

export function SplitView({
  ids,
  activeId,
  render,
}: {
  readonly ids: readonly string[];
  readonly activeId: string | null;
  readonly render: (id: string) => ReactNode;
}) {
  const paneSizes = useDocumentStore((state) => state.paneSizes);
  const dim = useDocumentStore((state) => state.settings.dimInactivePanes);
  const picking = useSplitPicker((state) => state.open);
  const [live, setLive] = useState<number[] | null>(null);
  const container = useRef<HTMLDivElement>(null);
  const split = ids.length >= 2;
  const sizes = live ?? (split ? paneFractions(ids.length, paneSizes) : [1]);

  // The active pane changed: the overlay scrollbars measure again.
  useEffect(() => {
    window.dispatchEvent(new Event("qy-osb-refresh"));
  }, [activeId]);

  const startDivider = (event: React.PointerEvent, index: number) => {
    if (event.button !== 0 || !container.current) return;
    event.preventDefault();
    const width = container.current.getBoundingClientRect().width;
    const startX = event.clientX;
    const from = [...sizes];
    let current = from;
    const onMove = (e: PointerEvent) => {
      current = dragDivider(from, index, e.clientX - startX, width);
      setLive(current);
    };
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      setLive(null);
      useDocumentStore.getState().setPaneSizes(current);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    setLive(from);
  };

  let left = 0;
  const panes = ids.map((id, index) => {
    const width = sizes[index] ?? 0;
    const style = split
      ? { left: `${left * 100}%`, width: `${width * 100}%` }
      : undefined;
    left += width;
    const active = id === activeId;
    return (
      <div
        key={id}
        className={`qy-pane${active ? " active" : ""}${split ? " qy-pane-split" : ""}`}
        data-active={active ? "true" : undefined}
        data-pane-id={id}
        style={style}
        onPointerDownCapture={() => {
          if (!active) useDocumentStore.getState().setActive(id);
        }}
        onFocusCapture={() => {
          if (!active) useDocumentStore.getState().setActive(id);
        }}
      >
        {render(id)}
        {split && active && (
          <PaneToolbar id={id} index={index} count={ids.length} />
        )}
      </div>
    );
  });
  let edge = 0;
  const dividers = split
    ? ids.slice(1).map((id, i) => {
        edge += sizes[i] ?? 0;
        return (
          <div
            key={`divider-${id}`}
            className="qy-pane-divider"
            role="separator"
            aria-orientation="vertical"
            aria-label="Resize panes"
            style={{ left: `${edge * 100}%` }}
            onPointerDown={(event) => startDivider(event, i + 1)}
          />
        );
      })
    : [];
  const classes = [
    "qy-panes",
    split && dim && "dim",
    live && "resizing",
    motionReduced() && "still",
  ].filter(Boolean);
  return (
    <>
      <div ref={container} className={classes.join(" ")}>
        {panes}
        {dividers}
      </div>
      {picking && <SplitPicker columns={ids.length + 1} />}
    </>
  );
}
