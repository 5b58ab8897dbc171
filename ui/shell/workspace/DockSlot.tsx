/**
 * A docked side panel beside the document area. Opening inserts it and
 * gives it `shown` two frames later, so it slides in; closing takes `shown`
 * away and removes the content once it has slid out. An instant dock
 * appears and goes at once.
 */
import { useEffect, useState, type ReactNode } from "react";

export const DOCK_CLOSE_MS = 260;

export function DockSlot({
  open,
  label,
  instant = false,
  children,
}: {
  readonly open: boolean;
  readonly label: string;
  readonly instant?: boolean;
  readonly children: ReactNode;
}) {
  const [present, setPresent] = useState(open);
  const [shown, setShown] = useState(open && instant);
  useEffect(() => {
    if (open) {
      setPresent(true);
      if (instant) return setShown(true);
      let second = 0;
      const first = requestAnimationFrame(() => {
        second = requestAnimationFrame(() => setShown(true));
      });
      return () => {
        cancelAnimationFrame(first);
        cancelAnimationFrame(second);
      };
    }
    setShown(false);
    if (instant) return setPresent(false);
    const timer = setTimeout(() => setPresent(false), DOCK_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [open, instant]);
  if (!present) return null;
  return (
    <aside
      className={`qy-dock-slot${shown ? " shown" : ""}${instant ? " instant" : ""}`}
      aria-label={label}
    >
      <div className="qy-dock-content">{children}</div>
    </aside>
  );
}
